// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sample pages for the screenshots of the online windows (kept out of the file the
// meta-object compiler reads).

#include <string>

// The newsletter sample: a heading, a line of text and a link that opens a new window, on a pale
// background with zero body margin, so the window's client area shows only the page.
inline const std::string kNewsPage =
    R"(<!doctype html><html><body style="margin:0;font-family:sans-serif;
background:#f4f8fb;color:#223"><div style="padding:18px 22px"><h2 style="margin:0 0 8px;color:#1565c0">
Tarnwick 1.1 is out</h2><p style="margin:0 0 10px">Faster scans with the hash cache, a preview panel and
protected folders.</p><a href="https://example.invalid/news" target="_blank">Read more</a></div></body></html>)";

// The support centre sample: a header bar, a filled-in question box and three links written as
// javascript: pseudo-addresses, the same form the support tests use to start an image pick or a
// screenshot; in the screenshot they are only drawn.
inline const std::string kSupportPage =
    R"(<!doctype html><html><body style="margin:0;font-family:sans-serif;
color:#223"><div style="background:#1565c0;color:#fff;padding:12px 18px;font-size:18px">Support Center</div>
<div style="padding:14px 18px"><h3 style="margin:0 0 8px">Ask a question</h3>
<textarea style="width:96%;height:140px">The scan skips my external disk.</textarea>
<p><a href="javascript:add-image;">Add an image</a> &nbsp; <a href="javascript:screenshot;">Screenshot</a>
&nbsp; <a href="javascript:add-file;">Add an archive</a></p>
<button style="background:#1565c0;color:#fff;border:0;padding:8px 18px">Send</button></div></body></html>)";
