// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class TCaptionBar;
class TSkinFrame;

/// A frameless modal dialog with the skin's caption bar (close button only by default), shown
/// centred on its parent window. Esc and the close button reject it.
class TSkinDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSkinDialog(QWidget* Parent = nullptr);
    ~TSkinDialog() override;

    TCaptionBar* CaptionBar() const;
    QWidget* ClientArea() const;
    TSkinFrame* Frame() const { return FFrame; }
    void SetResizable(bool Resizable);
    /// Moves the dialog to the centre of its parent window (of the screen without parent).
    void CenterOnParent();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TSkinFrame* FFrame;
};
