// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>
#include <string>

class TSkinButton;
class TSkinEdit;
class TSkinLabel;

/// The backup check's backup on the start screen: a folder, or a catalogue file made by
/// `tarnwick-cli --catalogue` (perhaps on another machine), typed or chosen. The window shows
/// it while the mode box is on the backup check, and keeps the path in the configuration.
class TBackupChoice final : public QWidget {
    Q_OBJECT

public:
    explicit TBackupChoice(QWidget* Parent = nullptr);

    /// The path's exact bytes.
    std::string Path() const;
    void SetPath(const std::string& Path);

signals:
    void PathChanged(const std::string& Path);

private:
    void ChooseFolder();
    void ChooseCatalogue();

    TSkinLabel* lblBackup;
    TSkinEdit* edBackup;
    TSkinButton* btnBackupFolder;
    TSkinButton* btnBackupCatalogue;
};
