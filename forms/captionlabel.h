#pragma once

#include <QHash>
#include <QLabel>
#include <QStaticText>

// A one-line text label that is always exactly as large as its caption.
class CaptionLabel : public QLabel
{
    Q_OBJECT

public:
    CaptionLabel(const QString &objectName, const QString &caption, QPoint position, QWidget *parent);
    ~CaptionLabel() override;

    QString caption() const { return text(); }
    // Leaves the label untouched when the text is the same; otherwise stores it and refits at once.
    void setCaption(const QString &caption);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitToCaption();
    bool drawsItself() const;
    const QStaticText &laidOut();

    // Drawing a text lays it out anew each time, so a label keeps the layouts of its last texts: going back
    // and forth between two lines shapes neither again. Few, since each holds its glyphs.
    static constexpr qsizetype KeptLayouts = 2;
    QHash<QString, QStaticText> drawn_;
};
