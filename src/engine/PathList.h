// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

/// Sorts the locations and drops each one that equals or lies inside a location kept
/// before it ("/data" absorbs "/data/old" and "/data/", not "/database"; "/" absorbs all).
/// Paths are compared exactly: Linux folders that differ only in case are different folders.
void RemoveNestedPaths(std::vector<std::string>& paths);

/// True when inner equals outer or lies inside it, by the rule above.
bool PathLiesInside(const std::string& inner, const std::string& outer);
