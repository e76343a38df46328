/*
 * Shows a local HTML file in a web view that loads from one folder, one file and inline data.
 * ShowPage tells the filter what is allowed and then starts the load. The same rule, Allowed, is
 * asked for navigation by PreviewPage and for the engine's requests by the interceptor. Local
 * pages that are refused or fail to load are reported through PageFailed.
 */
#include "codepage/page_view.h"

#include <QDesktopServices>
#include <QDir>
#include <QMutexLocker>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>

namespace nbx {
namespace {

bool InsideFolder(const QString& path, const QString& folder) {
    // The added slash keeps /docs/page from also admitting /docs/page2. An empty folder must be
    // turned away first, since the slash alone would match every absolute path.
    return !folder.isEmpty() && (path == folder || path.startsWith(folder + QLatin1Char('/')));
}

// Follows a link to a web address into the desktop's browser, not into the view.
class PreviewPage : public QWebEnginePage {
  public:
    PreviewPage(QWebEngineProfile* profile, PageView* view)
        : QWebEnginePage(profile, view), view_(view) {}

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (view_->Filter().Allowed(url)) {
            return true;
        }
        if (url.isLocalFile()) {
            // Only a refusal in the main frame is reported; a refused inner frame leaves the page
            // itself on show.
            if (isMainFrame) {
                emit view_->PageFailed(url);
            }
            return false;
        }
        // Only a click reaches the desktop's browser; a redirect or a script's move to a web
        // address is dropped.
        if (type == NavigationTypeLinkClicked) {
            QDesktopServices::openUrl(url);
        }
        return false;
    }

    // Neither windows nor pop-ups of the page's own.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

  private:
    PageView* view_;
};

}  // namespace

void PageRequestFilter::Allow(const QString& folder, const QString& file) {
    // Folder and file change under one lock, so a request on the engine's thread never sees the
    // new folder with the old file.
    QMutexLocker lock(&mutex_);
    folder_ = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
    file_ = QDir::cleanPath(file);
}

bool PageRequestFilter::Allowed(const QUrl& url) const {
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("about") ||
        scheme == QLatin1String("blob")) {
        return true;
    }
    if (!url.isLocalFile()) {
        return false;
    }
    // The path is cleaned as the stored ones were, so "/a/b/../c.txt" is compared as "/a/c.txt"
    // and does not pass as lying in /a/b.
    const QString path = QDir::cleanPath(url.toLocalFile());
    QMutexLocker lock(&mutex_);
    return path == file_ || InsideFolder(path, folder_);
}

void PageRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (!Allowed(info.requestUrl())) {
        info.block(true);
    }
}

PageView::PageView(QWidget* owner)
    : QWebEngineView(owner),
      // Off the record: nothing of the page is kept on disk.
      profile_(new QWebEngineProfile(this)),
      filter_(new PageRequestFilter(this)) {
    // The filter is in place before the page exists, so the page makes no request without it.
    profile_->setUrlRequestInterceptor(filter_);
    auto* page = new PreviewPage(profile_, this);
    page_ = page;
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // The page may read other local files as far as the engine is concerned; which ones is left to
    // the filter.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    // The engine's own error pages are English; the window says it in Russian.
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    setPage(page);
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.url().isLocalFile()) {
            emit PageFailed(info.url());
        }
    });
}

PageView::~PageView() {
    // The page goes before the profile it was made in.
    delete page_;
}

void PageView::ShowPage(const QString& pageFile, const QString& folder, bool javaScript) {
    // The filter must know the new file before the load starts, or it would judge the page by the
    // previous folder and file. The script setting also comes first, so that it holds for this
    // page.
    filter_->Allow(folder, pageFile);
    page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, javaScript);
    load(QUrl::fromLocalFile(pageFile));
}

}  // namespace nbx
