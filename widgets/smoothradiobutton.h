#pragma once

// The program's one radio button: it paints its own antialiased ring, dot
// and text in colours the owning page sets for the skin, so it looks the
// same under every platform style. Size hint, mouse, keyboard and
// auto-exclusivity are QRadioButton's. GUI thread only.

#include <QColor>
#include <QRadioButton>

class SmoothRadioButton : public QRadioButton
{
    Q_OBJECT
public:
    explicit SmoothRadioButton(const QString &text = QString(), QWidget *parent = nullptr);
    ~SmoothRadioButton() override;

    // Sets text, ring and fill, and both the dot and the hover ring to the
    // accent; a widget that is not a SmoothRadioButton is left alone.
    static void applyColors(QWidget *widget, const QString &text, const QString &ring, const QString &fill,
                            const QString &accent);

    // The gray skin's look until a page applies its own.
    QColor textColor{QStringLiteral("#D4D4D4")};
    QColor ringColor{QStringLiteral("#6a6a6a")};
    QColor fillColor{QStringLiteral("#252526")};
    QColor dotColor{QStringLiteral("#ffb20c")};
    QColor hoverRingColor{QStringLiteral("#ffb20c")};

protected:
    void paintEvent(QPaintEvent *event) override;
};
