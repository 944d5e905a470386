// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/toolkit/SkinWindow.h"

#include <QImage>

class TImageAnimation;
class TSkinComboBox;
class TSkinPopupMenu;
class TSkinProgressBar;

/// A window that shows every control of the toolkit, for judging the look.
class TGallery final : public TSkinWindow {
    Q_OBJECT
public:
    explicit TGallery(QWidget* Parent = nullptr);

    /// The window beside an open popup menu, a message box and the wait notice, on one
    /// picture.
    QImage Composite();
    /// Puts the keyboard focus on one button, to show the focus ring.
    void FocusDemo();

private:
    QWidget* BuildButtons();
    QWidget* BuildFields();
    QWidget* BuildProgress();
    QWidget* BuildPictures();
    QWidget* BuildList();
    void BuildMenus();

    TSkinPopupMenu* FMainMenu = nullptr;
    TSkinPopupMenu* FKeepOneMenu = nullptr;
    TSkinPopupMenu* FLanguages = nullptr;
    TSkinComboBox* FMode = nullptr;
    TImageAnimation* FAnimation = nullptr;
    TSkinProgressBar* FWaitBar = nullptr;
    QWidget* FFocused = nullptr;
};
