#pragma once

#include <QLabel>

// A one-line text label that is always exactly as large as its caption.
class CaptionLabel : public QLabel
{
    Q_OBJECT

public:
    CaptionLabel(const QString &objectName, const QString &caption, QPoint position, QWidget *parent);

    QString caption() const { return text(); }
    // Leaves the label untouched when the text is the same; otherwise stores it and refits at once.
    void setCaption(const QString &caption);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fitToCaption();
};
