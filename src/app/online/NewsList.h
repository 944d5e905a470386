// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// One waiting news message, as the message service describes it.
struct TNewsInfo {
    int id = 0;
    int mtype = 0;
    std::string title;
    std::string url;
    int width = 0;      ///< client width of the newsletter window; 0 keeps the default
    int height = 0;     ///< client height; 0 keeps the default
    double expired = 0; ///< the last day it is shown, days since 1899-12-30
    std::string langcode;
    std::int32_t color = 0; ///< caption colour, red in the low byte; 0 or less keeps the skin's
};

/// The product's number in the message service's requests.
inline constexpr int NewsProductId = 8;
/// The read list never grows to this many characters: the oldest id goes first.
inline constexpr std::size_t MsgIdsLimit = 256;

/// The message service's request for the product Pid: Base followed by the path and query.
std::string NewsRequestUrl(const std::string& Base, int Pid);

/// A date "yyyy-mm-dd" as days since 1899-12-30, whatever the user's locale; nullopt for
/// anything else (other separators, a time, a day that does not exist).
std::optional<double> ParseNewsDate(const std::string& Text);

/// Whether the read list (",17,23,40") holds Id; empty pieces never match.
bool MsgIdsContain(const std::string& MsgIds, int Id);
/// The read list after reading Id: ",Id" appended, and the oldest entry dropped when the list
/// has reached MsgIdsLimit characters.
std::string MsgIdsAfterReading(const std::string& MsgIds, int Id);

/// The messages of a service answer worth showing, in answer order: not read (MsgIds), not
/// expired before the service's date, meant for one of LangCodes ("0804|1004", any case) or
/// for all, and not of type 0. Comments are allowed in the answer. An answer without
/// "servertime" gives none; a "servertime" that is no date counts as Now (days since
/// 1899-12-30, local). A malformed element ends the reading and keeps what came before it.
std::vector<TNewsInfo> ParseNews(const std::string& Answer, const std::string& MsgIds,
                                 const std::string& LangCodes, double Now);
