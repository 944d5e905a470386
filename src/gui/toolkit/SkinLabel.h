// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

/// Text roles of a skinned label.
enum class TLabelRole {
    lrNormal,
    lrStatus,    ///< the bold status line
    lrSecondary, ///< quieter text: the outcome line, field captions
    lrTitle,     ///< large heading
};

/// A skinned label. With an elide mode it keeps to one line and shortens the text where the
/// mode says (a long path elided in the middle), showing the full text as its hint.
class TSkinLabel : public QLabel {
    Q_OBJECT
public:
    explicit TSkinLabel(QWidget* Parent = nullptr);
    TSkinLabel(const QString& Caption, TLabelRole Role = TLabelRole::lrNormal,
               QWidget* Parent = nullptr);

    void SetRole(TLabelRole Role);
    TLabelRole Role() const { return FRole; }
    void SetElideMode(Qt::TextElideMode Mode);
    Qt::TextElideMode ElideMode() const { return FElide; }

    QSize minimumSizeHint() const override;

    /// The text does not fit as one line: it is shown shortened.
    bool Elided() const;

protected:
    bool event(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ApplyRoleFont();

    TLabelRole FRole = TLabelRole::lrNormal;
    Qt::TextElideMode FElide = Qt::ElideNone;
};
