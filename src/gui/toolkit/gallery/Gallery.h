#pragma once

#include "gui/toolkit/SkinWindow.h"

class TImageAnimation;
class TSkinPopupMenu;
class TSkinProgressBar;

/// A window that shows every control of the toolkit, for judging the look.
class TGallery final : public TSkinWindow {
    Q_OBJECT
public:
    explicit TGallery(QWidget* Parent = nullptr);

private:
    QWidget* BuildButtons();
    QWidget* BuildFields();
    QWidget* BuildProgress();
    QWidget* BuildPictures();
    void BuildMenus();

    TSkinPopupMenu* FMainMenu = nullptr;
    TSkinPopupMenu* FKeepOneMenu = nullptr;
    TImageAnimation* FAnimation = nullptr;
    TSkinProgressBar* FWaitBar = nullptr;
};
