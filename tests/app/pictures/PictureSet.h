// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>
#include <string>
#include <vector>

/// A labelled set of pictures: originals and the copies a photo collection gathers
/// (resized, recompressed, cropped, turned, mirrored, converted, brightened), written
/// with Qt into a folder. Each file's label is the original it comes from.
struct TLabelledPicture {
    std::string Path;
    int Original; ///< index of the original it is derived from
    std::string Change;
};

/// The kinds of copies made of every original.
const std::vector<std::string>& PictureChanges();

/// The copy of original that change makes.
QImage DerivedPicture(const QImage& original, const std::string& change);

/// Writes original and one copy per change into folder as "<name><separator><change>.<ext>".
std::vector<TLabelledPicture> WriteDerivedSet(const QImage& original, int label,
                                              const std::string& folder, const std::string& name,
                                              const std::string& separator = "-");

/// A photograph-like picture drawn from seed: soft gradients, shapes and grain. With the
/// same scene and another take, the same background and layout with other things in it.
QImage DrawnPhoto(unsigned scene, unsigned take, int width = 640, int height = 480);
