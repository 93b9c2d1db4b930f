#pragma once

#include <QWidget>

// The surface a form's controls sit on. Its minimum size follows the extent of its controls, so the scroll
// area around it shows scroll bars exactly while the client area is smaller than that extent.
class ClientCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit ClientCanvas(QWidget *parent = nullptr);

    QSize controlsExtent() const;

protected:
    bool event(QEvent *event) override;
    void childEvent(QChildEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateExtent();
    void controlChanged(const QWidget *control, const QRect &before);
};
