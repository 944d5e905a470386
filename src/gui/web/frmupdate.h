// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/toolkit/SkinDialog.h"

#include <QColor>
#include <QString>
#include <cstdint>

class TWebBrowserWithUI;

/// The newsletter window: one news message's page in an embedded browser without scroll
/// bars or context menu, on top of other windows, centred on the main window. A link that
/// asks for a new window opens in the system's browser and closes the newsletter.
class Tfrmupdate final : public TSkinDialog {
    Q_OBJECT
public:
    /// The size the window has unless a message asks for another.
    static constexpr int DefaultClientWidth = 490;
    static constexpr int DefaultClientHeight = 242;

    explicit Tfrmupdate(QWidget* Parent = nullptr);

    /// Shows one message modally over Owner. The client area is FormWidth by FormHeight
    /// when both are non-zero; a CaptionColor above 0 (red in the low byte) colours the
    /// caption. MsgID is not used by the window.
    static void ShowNewsletter(const QString& Title, const QString& NewsURL, int MsgID,
                               int FormWidth, int FormHeight, std::int32_t CaptionColor,
                               QWidget* Owner = nullptr);

    /// Applies the arguments of ShowNewsletter without showing the window.
    void Prepare(const QString& Title, const QString& NewsURL, int FormWidth, int FormHeight,
                 std::int32_t CaptionColor);
    /// The language font, then the browser goes to Link.
    void LoadNews();

    QString Title;
    QString Link;
    TWebBrowserWithUI* Browser() const { return FBrowser; }
    /// Invalid when the caption keeps the skin's colour.
    QColor CaptionColor() const { return FCaptionColor; }

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TWebBrowserWithUI* FBrowser;
    QColor FCaptionColor;
};

/// A colour value with red in the low byte, then green, then blue.
QColor ColorFromValue(std::int32_t Value);
