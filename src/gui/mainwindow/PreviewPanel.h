// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
struct TDuplicateFile;
struct TFolderContent;

/// What the preview shows of one file, made off the GUI thread.
struct TPreviewContent {
    QImage Image; ///< a picture, scaled to the panel's size; null otherwise
    QString Text; ///< the first lines of a text file; empty otherwise
    QString Info; ///< type, size and times
    bool Missing = false;
    /// Two pictures side by side (the similar-pictures mode): Image is the focused file's,
    /// Other the one it is compared with, both fitted into the same box; the captions go
    /// under them.
    bool Pair = false;
    QImage Other;
    QString Caption;
    QString OtherCaption;
};

/// Reads what the preview shows of the file at Path: a picture through Qt's image readers
/// scaled to fit Bound, else the first lines of a text, else nothing but the info line.
/// A picture beyond the similar-pictures mode's limits on dimensions is not decoded.
/// Blocks: call it off the GUI thread.
TPreviewContent LoadPreview(const QByteArray& Path, QSize Bound);

/// Reads the pictures at Path and OtherPath for a side-by-side view, each fitted into Box
/// (smaller ones scaled up, so that both stand at the same size whatever their pixels).
/// Blocks: call it off the GUI thread.
TPreviewContent LoadPicturePair(const QByteArray& Path, const QByteArray& OtherPath, QSize Box);

/// The side panel beside the results list that previews the focused file. The file is read
/// on a pool thread once the focus rests for a moment; the list never waits for it, and an
/// answer that comes after the focus moved on is dropped.
class TPreviewPanel final : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPanel(QWidget* Parent = nullptr);

    /// Starts reading File; null shows nothing.
    void ShowFile(const TDuplicateFile* File);
    /// Starts reading File and Other to show them side by side, File on the left, each
    /// fitted into the same box (half the panel's width by its picture height) with its
    /// caption under it; the info line speaks of File. The panel widens to hold both.
    void ShowPicturePair(const TDuplicateFile& File, const QString& Caption,
                         const TDuplicateFile& Other, const QString& OtherCaption);
    /// Shows what a folder row holds, as the scan found it: no file is read.
    void ShowFolder(const TDuplicateFile& Row, const TFolderContent& Content);
    /// The content shown last (for tests and screenshots).
    const TPreviewContent& Content() const { return FContent; }
    /// Number of answers taken so far.
    int Shown() const { return FShown; }

signals:
    void ContentShown();

private:
    void TakeContent(int Generation, const TPreviewContent& Content);
    void StartLoading();

    QLabel* FImage;
    QLabel* FCaption;
    QLabel* FOther;
    QLabel* FOtherCaption;
    QPlainTextEdit* FText;
    QLabel* FInfo;
    QTimer FDelay;
    QByteArray FPendingPath;
    /// The pair asked for last; an empty path asks for one file alone.
    QByteArray FPendingOther;
    QString FPendingCaption;
    QString FPendingOtherCaption;
    int FGeneration = 0;
    int FShown = 0;
    TPreviewContent FContent;
};
