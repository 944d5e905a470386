// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/web/frmupdate.h"

#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/LanguageFonts.h"
#include "gui/web/WebBrowserWithUI.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

// The low byte is red, the next green, the third blue, and the top byte is ignored: 0x00336699
// gives red 0x99, green 0x66 and blue 0x33.
QColor ColorFromValue(std::int32_t Value) {
    const auto bits = static_cast<std::uint32_t>(Value);
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

Tfrmupdate::Tfrmupdate(QWidget* Parent) : TSkinDialog(Parent) {
    setObjectName(QStringLiteral("frmupdate"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    FBrowser = new TWebBrowserWithUI(ClientArea());
    FBrowser->setObjectName(QStringLiteral("wbNews"));
    FBrowser->SetUISettings({false, false, false, false});
    auto* layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FBrowser);
    ClientArea()->setFixedSize(DefaultClientWidth, DefaultClientHeight);
    // A link meant for a new window goes to the system browser when OpenOutside allows it, and the
    // newsletter closes either way.
    connect(FBrowser, &TWebBrowserWithUI::newWindowRequested, this, [this](const QUrl& Address) {
        OpenOutside(Address);
        close();
    });
    // The filter lets eventFilter paint the caption bar in the message's colour.
    CaptionBar()->installEventFilter(this);
}

void Tfrmupdate::Prepare(const QString& ATitle, const QString& NewsURL, int FormWidth,
                         int FormHeight, std::int32_t ACaptionColor) {
    Title = ATitle;
    Link = NewsURL;
    setWindowTitle(Title);
    CaptionBar()->SetTitle(Title);
    // A zero width or height keeps the default client size.
    if (FormWidth != 0 && FormHeight != 0)
        ClientArea()->setFixedSize(FormWidth, FormHeight);
    // Only positive values give a colour; zero or negative leaves FCaptionColor invalid, so the
    // skin paints the caption as usual.
    FCaptionColor = ACaptionColor > 0 ? ColorFromValue(ACaptionColor) : QColor();
    CaptionBar()->update();
    adjustSize();
}

void Tfrmupdate::ShowNewsletter(const QString& Title, const QString& NewsURL, int, int FormWidth,
                                int FormHeight, std::int32_t CaptionColor, QWidget* Owner) {
    Tfrmupdate window(Owner);
    window.Prepare(Title, NewsURL, FormWidth, FormHeight, CaptionColor);
    // exec blocks until the newsletter is closed; the window lives on the stack and is destroyed
    // when this returns.
    window.exec();
}

void Tfrmupdate::LoadNews() {
    CopyFaceTo(this, LanguageFont());
    const QUrl address(Link);
    // Only web pages are shown here; anything else stays blank.
    if (address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https"))
        FBrowser->setUrl(address);
}

void Tfrmupdate::showEvent(QShowEvent* Event) {
    TSkinDialog::showEvent(Event);
    // Every showing loads Link again.
    LoadNews();
}

bool Tfrmupdate::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == CaptionBar() && Event->type() == QEvent::Paint && FCaptionColor.isValid()) {
        // The caption bar's own painting would lay the skin's colour over ours.
        QPainter painter(CaptionBar());
        painter.fillRect(CaptionBar()->rect(), FCaptionColor);
        // A one-pixel line on the bottom row, for example row 29 of a 30-pixel-high bar, in the
        // palette's border colour.
        painter.fillRect(QRect(0, CaptionBar()->height() - 1, CaptionBar()->width(), 1),
                         TImgData::Instance().Palette().Border);
        // true keeps the event from reaching the caption bar's own paint handler.
        return true;
    }
    return TSkinDialog::eventFilter(Watched, Event);
}
