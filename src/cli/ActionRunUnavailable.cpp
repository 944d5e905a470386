// SPDX-License-Identifier: GPL-3.0-or-later
// The build without Qt lists duplicates only: acting needs the desktop program's deletion run.
#include "cli/ActionRun.h"

#include <iostream>

int TActionRun::Run() {
    std::cerr << "tarnwick-cli: this build only lists duplicates; --select, --protect, --delete, "
                 "--backup, --dry-run and --from-json need the build with the desktop libraries\n";
    return 2;
}
