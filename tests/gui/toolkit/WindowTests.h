// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/// The Qt Test classes of the windows' feedback and accessibility; each runs its own class
/// and gives its number of failures.
int RunFeedbackTests(int argc, char* argv[]);
int RunAccessibilityTests(int argc, char* argv[]);
int RunTextFitTests(int argc, char* argv[]);
