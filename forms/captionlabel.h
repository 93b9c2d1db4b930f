#pragma once

#include <QHash>
#include <QLabel>
#include <QStaticText>

class QPainter;

// A one-line text label that is always exactly as large as its caption.
// No Q_OBJECT, for the reason FormButton has none.
class CaptionLabel : public QLabel
{
public:
    CaptionLabel(const QString &objectName, const QString &caption, QPoint position, QWidget *parent);
    ~CaptionLabel() override;

    QString caption() const { return text(); }
    // Leaves the label untouched when the text is the same; otherwise stores it and refits at once.
    void setCaption(const QString &caption);
    // Lays text out as the label draws it, kept among its layouts, and draws it with painter, which paints on
    // a scratch image of the window's format: the glyphs a first paint of it needs are then in the font
    // engine's cache.
    void renderAhead(const QString &text, QPainter &painter);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitToCaption();
    bool drawsItself() const;
    const QStaticText &laidOut(const QString &text);

    // Drawing a text lays it out anew each time, so a label keeps the layouts of its last texts: going back
    // and forth between two lines shapes neither again. Few, since each holds its glyphs.
    static constexpr qsizetype KeptLayouts = 2;
    QHash<QString, QStaticText> drawn_;
};
