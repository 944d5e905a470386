// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts the test services answer with, apart from the test's class definitions (the
// meta-object compiler does not read raw string literals).

#include <string>

// The web application's stand-in: records what the program tells it, and any alert.
inline const std::string kPage = R"(<!doctype html><html><head><title>test page</title></head><body>
<a id="image" href="javascript:add-image;">image</a>
<a id="archive" href="javascript:add-file;">archive</a>
<script>
window.log = [];
window.alert = function (t) { window.log.push(['alert', String(t)]); };
function uploadBegain(name, ext) { window.log.push(['begin', name, ext]); }
function uploadCallback(name, answer) { window.log.push(['end', name, answer]); }
</script></body></html>)";

inline const char* const kUnreadOne = R"([{"id":42}])";
inline const char* const kUnreadThree = R"([{"id":1},{"id":2},{"id":3}])";
inline const char* const kUnreadObject = R"({"id":42})";
inline const char* const kHostileAnswer = R"({"url":"a\");alert(2);//"})";
inline const char* const kTwoMessages =
    R"({"servertime":"2026-01-01","news":[)"
    R"({"id":31,"type":1,"title":"First","url":"http://127.0.0.1:1/a","expired":"2099-01-01"},)"
    R"({"id":32,"type":1,"title":"Second","url":"http://127.0.0.1:1/b","expired":"2099-01-01"}]})";
inline const char* const kUnreadTwo = R"([{"id":1},{"id":2}])";
