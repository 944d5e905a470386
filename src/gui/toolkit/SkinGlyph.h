// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/// The program's own pictures, drawn as SVG for this program (images/*.svg) and rendered by
/// TImgData at the device-pixel ratio of the widget that shows them.
enum class TSkinGlyph {
    sgMenu,
    sgMinimize,
    sgMaximize,
    sgRestore,
    sgClose,
    sgMessage,
    sgFeedback,
    sgFolder,
    sgSettings,
    sgAdd,
    sgRemove,
    sgChevronDown,
    sgCheck,
    sgBack,
    sgLocDocuments,
    sgLocDesktop,
    sgLocDrive,
    sgLocFolder,
    sgMsgWarning,
    sgMsgError,
    sgMsgInformation,
    sgMsgConfirmation,
    sgAppIcon,
};

/// Interaction state of a glyph that has state colours (the add and remove buttons, the
/// caption glyphs).
enum class TGlyphState { gsNormal, gsHover, gsPressed, gsDisabled };

/// The faces of the scan animation; a scan the user stopped shows the idle picture, since its
/// result is not complete. A run that ended with failures shows the error picture.
enum class TAnimState { asIdle, asRunning, asFinished, asStopped, asFailed };
