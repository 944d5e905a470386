// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/online/FetchRun.h"
#include "app/online/NewsList.h"

#include <QObject>
#include <string>
#include <vector>

/// The news fetch of one program run: asks the message service once, on a worker, and keeps
/// the messages worth showing. The read list and the language codes are copied at creation,
/// so later changes do not touch a running fetch. An empty address sends nothing and ends
/// with no message. GUI thread; read Messages only after Finished.
class TGetNews final : public QObject {
    Q_OBJECT
public:
    TGetNews(const std::string& ServiceUrl, int Pid, std::string MsgIds, std::string LangCodes,
             QObject* Parent = nullptr);

    const std::vector<TNewsInfo>& Messages() const { return fNewsList; }
    bool Busy() const { return FBusy; }
    const std::string& NewsUrl() const { return FNewsUrl; }

signals:
    /// The fetch has ended with Count messages kept.
    void Finished(int Count);

private:
    void FetchEnded();

    std::vector<TNewsInfo> fNewsList;
    bool FBusy = false;
    std::string FNewsUrl;
    std::string FMsgIDs;
    std::string FLangCodes;
    TFetchRun* FRun = nullptr;
};
