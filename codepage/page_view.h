// The HTML view's browser: a page that may read the files of its own folder
// and nothing else, asks no server, runs no plug-in, and runs the page's
// scripts only when the user allowed them. A link to a web address opens in
// the desktop's browser.
#pragma once

#include <QMutex>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

class QWebEnginePage;
class QWebEngineProfile;

namespace nbx {

// Lets through the requests of local files in one folder (and below it),
// one file besides (the page's own copy), and the page's inline data.
class PageRequestFilter : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

  public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void Allow(const QString& folder, const QString& file);
    bool Allowed(const QUrl& url) const;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

  private:
    mutable QMutex mutex_;  // the engine asks from a thread of its own
    QString folder_;
    QString file_;
};

class PageView : public QWebEngineView {
    Q_OBJECT

  public:
    explicit PageView(QWidget* owner);
    ~PageView() override;

    // Shows the page from `pageFile`, letting it read the files of `folder`
    // (none when empty).
    void ShowPage(const QString& pageFile, const QString& folder, bool javaScript);

    const PageRequestFilter& Filter() const { return *filter_; }

  signals:
    // A page the user asked for could not be shown.
    void PageFailed(const QUrl& url);

  private:
    QWebEngineProfile* profile_;
    PageRequestFilter* filter_;
    QWebEnginePage* page_;
};

}  // namespace nbx
