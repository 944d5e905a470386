// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/online/GetNews.h"

#include "platform/LocalTime.h"

#include <QTimer>
#include <chrono>

TGetNews::TGetNews(const std::string& ServiceUrl, int Pid, std::string MsgIds,
                   std::string LangCodes, QObject* Parent)
    : QObject(Parent), FNewsUrl(NewsRequestUrl(ServiceUrl, Pid)), FMsgIDs(std::move(MsgIds)),
      FLangCodes(std::move(LangCodes)) {
    FBusy = true;
    if (FNewsUrl.empty()) {
        // The service is off: nothing is sent, and the end comes as it would after a fetch.
        QTimer::singleShot(0, this, &TGetNews::FetchEnded);
        return;
    }
    FRun = new TFetchRun(FNewsUrl, std::chrono::seconds(20), 1024 * 1024, this);
    connect(FRun, &TFetchRun::Finished, this, &TGetNews::FetchEnded, Qt::QueuedConnection);
    FRun->Start();
}

void TGetNews::FetchEnded() {
    if (FRun)
        fNewsList =
            ParseNews(FRun->Result().Text, FMsgIDs, FLangCodes, platform::NowLocalDateTime());
    FBusy = false;
    emit Finished(static_cast<int>(fNewsList.size()));
}
