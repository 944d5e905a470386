// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/toolkit/SkinGlyph.h"

#include <QFlags>
#include <QPoint>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class TCaptionButton;
class TSkinPopupMenu;

/// The caption bar of a skinned window: icon, title, extra buttons, menu button, minimise,
/// maximise/restore and close, with the shared hints of TImgData. Dragging it moves the
/// window, a double click maximises or restores, its outer edge resizes the window. F10 opens
/// the menu from the keyboard.
class TCaptionBar final : public QWidget {
    Q_OBJECT
public:
    enum TCaptionButtonKind {
        cbMenu = 0x1,
        cbMinimize = 0x2,
        cbMaximize = 0x4,
        cbClose = 0x8,
    };
    Q_DECLARE_FLAGS(TCaptionButtons, TCaptionButtonKind)

    explicit TCaptionBar(QWidget* Parent = nullptr);

    /// Which of the standard buttons are shown (all by default; dialogs show close only).
    void SetButtons(TCaptionButtons Buttons);
    TCaptionButtons Buttons() const { return FButtons; }
    void SetTitle(const QString& Title);
    QString Title() const;
    void SetIconVisible(bool Visible);

    TCaptionButton* MenuButton() const { return FMenuButton; }
    TCaptionButton* MinimizeButton() const { return FMinimizeButton; }
    TCaptionButton* MaximizeButton() const { return FMaximizeButton; }
    TCaptionButton* CloseButton() const { return FCloseButton; }
    /// Adds a glyph button left of the menu button (the message and feedback buttons); the
    /// caller owns its hint text and click handler.
    TCaptionButton* AddButton(TSkinGlyph Glyph, const QString& Hint);
    /// The menu button drops Menu down below itself; without one it does nothing.
    void SetMenu(TSkinPopupMenu* Menu);

    /// Follows the window's state: maximise or restore glyph and hint.
    void SyncWindowState();
    /// Re-reads the shared hints from TImgData.
    void RefreshTexts();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;

private:
    void ToggleMaximized();
    void ShowMenu();
    bool CanMaximize() const;

    TCaptionButtons FButtons = {cbMenu | cbMinimize | cbMaximize | cbClose};
    QHBoxLayout* FExtraLayout = nullptr;
    QLabel* FIcon = nullptr;
    QLabel* FTitle = nullptr;
    TCaptionButton* FMenuButton = nullptr;
    TCaptionButton* FMinimizeButton = nullptr;
    TCaptionButton* FMaximizeButton = nullptr;
    TCaptionButton* FCloseButton = nullptr;
    TSkinPopupMenu* FMenu = nullptr;
    bool FDragging = false;
    QPoint FDragOffset;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TCaptionBar::TCaptionButtons)
