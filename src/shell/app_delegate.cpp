// SPDX-FileCopyrightText: 2026 PlonTools
// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/app_delegate.h"

#include "model/platform_words.h"
#include "platform/desktop/desktop.h"
#include "platform/player/mpv_handle.h"
#include "shell/plon_website.h"
#include "tool/tool_descriptor.h"
#include "tool/tool_view.h"
#include "workbench/qml_module.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSettings>

#include <utility>

namespace {

// Moves and resizes settle before the frame is written.
constexpr int frameSaveDelayMs = 400;

// Turns a bare view name into its path in the program's views: "AboutWindow" becomes
// "shell/AboutWindow.qml".
QUrl viewUrl(const QString& view) {
    return plonTrimView(("shell/" + view + ".qml").toUtf8().constData());
}

} // namespace

// The saved frame is found under this name, so a change to it makes a frame saved earlier go
// unused.
QString AppDelegate::workspaceFrameName() {
    return ToolDescriptor::name + QStringLiteral(" Workspace");
}

AppDelegate::AppDelegate(Desktop& desktop, QQmlEngine& engine, QSettings& settings, QString version,
                         QObject* parent)
    : QObject(parent), m_desktop(desktop), m_engine(engine), m_workbench(desktop),
      m_workspaceFrame(settings, workspaceFrameName()), m_snapping(settings),
      m_version(std::move(version)), m_menus(appMenus(ToolDescriptor::name)), m_menuModel(m_menus) {
    // The menu model is fed from the same signal that notifies the openWindows property, so the
    // Window menu and the views follow one list.
    connect(this, &AppDelegate::openWindowsChanged, this,
            [this] { m_menuModel.setWindows(windowsOnScreen()); });
    m_frameSaver.setSingleShot(true);
    m_frameSaver.setInterval(frameSaveDelayMs);
    connect(&m_frameSaver, &QTimer::timeout, this, &AppDelegate::saveWorkspaceFrame);
}

AppDelegate::~AppDelegate() {
    // The frame is read from the live workspace window, so it has to be saved before m_main is
    // reset below.
    saveWorkspaceFrame();
    // Windows going away are not windows being closed, and the others need not hear of it.
    for (QQuickWindow* window : {m_welcome.get(), m_main.get(), m_about.get()})
        if (window)
            window->removeEventFilter(this);
    m_shortcuts.reset();
    m_about.reset();
    m_welcome.reset();
    m_main.reset();
}

QString AppDelegate::websiteHost() const {
    return PlonWebsite::host();
}

QString AppDelegate::filesStayLocal() {
    return QCoreApplication::translate("PlatformWords", PlatformWords::filesStayLocal);
}

QString AppDelegate::moreSoftware() {
    return QCoreApplication::translate("PlatformWords", PlatformWords::moreSoftware);
}

QVariantList AppDelegate::menus() const {
    return appMenusForViews(m_menus);
}

QVariantList AppDelegate::openWindows() const {
    QVariantList list;
    for (QWindow* window : windowsOnScreen())
        list.append(QVariant::fromValue(static_cast<QObject*>(window)));
    return list;
}

// Hidden windows are left out, but minimised ones stay in the list, as isVisible() holds for them
// too.
QList<QWindow*> AppDelegate::windowsOnScreen() const {
    QList<QWindow*> list;
    for (QQuickWindow* window : {m_welcome.get(), m_main.get(), m_about.get()})
        if (window && window->isVisible())
            list.append(window);
    return list;
}

// The shortcuts are made once and kept, so a second call only shows the welcome window. They load
// even when showWelcome is false.
void AppDelegate::willFinishLaunching(bool showWelcome) {
    if (!m_shortcuts) {
        QString errors;
        m_shortcuts.reset(makeView(QStringLiteral("AppShortcuts"), errors));
        if (!m_shortcuts)
            qFatal("the shortcuts did not load: %s", qPrintable(errors));
    }
    if (showWelcome)
        presentWelcome();
}

void AppDelegate::didFinishLaunching() {
    // From here on openRequest() opens directly and no longer queues, so the queue emptied below
    // is not filled again.
    m_welcomeState.setReady();
    if (!m_pending.empty()) {
        const Urls taken = std::exchange(m_pending, {});
        bringWorkspaceForward();
        m_workbench.open(taken);
    } else {
        // This also covers a launch that held the welcome window back for files that never came:
        // without it no window would be on screen.
        presentWelcome();
    }
}

void AppDelegate::openRequest(const Urls& urls) {
    if (!m_welcomeState.ready()) {
        // Requests made during launch are joined in their order of arrival, so two requests of one
        // file each become one open call with two files.
        m_pending.insert(m_pending.end(), urls.begin(), urls.end());
        return;
    }
    bringWorkspaceForward();
    m_workbench.open(urls);
}

// Minimised windows do not count as on screen here, so a launch that finds only those brings one
// back. A workspace that was made once is preferred over the welcome window, even if it was closed
// since.
void AppDelegate::reopen() {
    if (anyWindowVisible(false)) {
        // No window comes forward on this path, so the token is used up here; the exchange leaves
        // an empty one, and a later orderFront() cannot spend it again.
        completeStartup(std::exchange(m_launchToken, {}));
        return;
    }
    if (m_main)
        bringWorkspaceForward();
    else
        presentWelcome();
}

// Does not end the program itself: it emits terminating() for the owner of the event loop. The
// frame is saved first, while the workspace window still exists.
void AppDelegate::terminate() {
    if (m_workbench.busy()) {
        if (m_main)
            orderFront(m_main.get());
        m_desktop.beep();
        return;
    }
    saveWorkspaceFrame();
    emit terminating();
}

void AppDelegate::presentWelcome() {
    if (!m_welcome)
        m_welcome.reset(makeFixedWindow(QStringLiteral("WelcomeWindow"), ToolDescriptor::name,
                                        welcomeSize, Qt::WindowMinimizeButtonHint));
    orderFront(m_welcome.get());
}

void AppDelegate::showMain() {
    bringWorkspaceForward();
}

void AppDelegate::openFiles() {
    // The panel comes before any window change, so cancelling it leaves the windows as they were.
    const std::optional<Urls> chosen = m_workbench.pickURLs();
    if (!chosen)
        return;
    bringWorkspaceForward();
    m_workbench.open(*chosen);
}

void AppDelegate::showAbout() {
    if (!m_about)
        m_about.reset(makeFixedWindow(QStringLiteral("AboutWindow"),
                                      tr("About %1").arg(ToolDescriptor::name), aboutSize, {}));
    orderFront(m_about.get());
}

void AppDelegate::pick() {
    m_workbench.pick();
}

void AppDelegate::hide() {
    // Windows that are not visible are skipped, because showMinimized() would put a closed window
    // back on screen as a minimised one.
    for (QQuickWindow* window : {m_welcome.get(), m_main.get(), m_about.get()})
        if (window && window->isVisible())
            window->showMinimized();
}

void AppDelegate::importFiles(const QList<QUrl>& urls) {
    bringWorkspaceForward();
    openUrls(urls);
}

// URLs that are not local files are dropped silently: of a local clip and a web link, only the
// clip is passed on. The workspace is not brought forward here, which is why importFiles() does
// that first.
void AppDelegate::openUrls(const QList<QUrl>& urls) {
    Urls files;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            files.emplace_back(url.toLocalFile().toStdU16String());
    m_workbench.open(files);
}

void AppDelegate::openWebsite() {
    const QUrl url(PlonWebsite::address, QUrl::StrictMode);
    // An address without a scheme parses as a relative URL and is not handed to the desktop;
    // nothing happens then.
    if (url.isValid() && !url.isRelative())
        m_desktop.openUrl(PlonWebsite::address);
}

// A number that matches no case does nothing. The focused window is null while another program is
// active, and the commands that depend on it then have no effect.
void AppDelegate::trigger(int command) {
    QWindow* focused = QGuiApplication::focusWindow();
    switch (static_cast<AppCommand>(command)) {
    case AppCommand::About:
        showAbout();
        break;
    case AppCommand::Hide:
        hide();
        break;
    case AppCommand::Quit:
        terminate();
        break;
    case AppCommand::Open:
        openFiles();
        break;
    case AppCommand::CloseWindow:
        // Calls closeRequested() directly, so the menu's Close follows the same rules as the title
        // bar's button. A focused window that is not one of these three is left alone.
        for (QQuickWindow* window : {m_welcome.get(), m_main.get(), m_about.get()})
            if (window && window == focused)
                closeRequested(window);
        break;
    case AppCommand::Cut:
        sendToFocusedItem("cut");
        break;
    case AppCommand::Copy:
        sendToFocusedItem("copy");
        break;
    case AppCommand::Paste:
        sendToFocusedItem("paste");
        break;
    case AppCommand::SelectAll:
        sendToFocusedItem("selectAll");
        break;
    case AppCommand::Minimize:
        if (focused)
            focused->showMinimized();
        break;
    case AppCommand::ShowMain:
        showMain();
        break;
    case AppCommand::Welcome:
        presentWelcome();
        break;
    }
}

// The object is only compared with the application's own windows, so null or a foreign object is
// ignored.
void AppDelegate::bringToFront(QObject* window) {
    for (QQuickWindow* own : {m_welcome.get(), m_main.get(), m_about.get()})
        if (own && own == window)
            orderFront(own);
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) {
        // Closing only hides a window, so that it comes back with its state.
        event->ignore();
        // The cast holds because makeWindow() is where this filter is installed, and it does so on
        // QQuickWindows only. Returning true keeps the event from the window, so its own close
        // handling does not run.
        closeRequested(static_cast<QQuickWindow*>(watched));
        return true;
    }
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        emit openWindowsChanged();
    return QObject::eventFilter(watched, event);
}

// The application is passed as an initial property, so the view's bindings can use app from their
// first evaluation. The caller owns the returned object; when it is null, errors holds the reason.
QObject* AppDelegate::makeView(const QString& view, QString& errors) {
    QQmlComponent component(&m_engine, viewUrl(view));
    QObject* made = component.isReady()
                        ? component.createWithInitialProperties(
                              {{QStringLiteral("app"), QVariant::fromValue<QObject*>(this)}})
                        : nullptr;
    errors = component.errorString();
    return made;
}

QQuickWindow* AppDelegate::makeWindow(const QString& view) {
    QString errors;
    QObject* made = makeView(view, errors);
    // The cast gives null both for a view that failed to load and for one whose root is not a
    // window, so both end the program here.
    auto* window = qobject_cast<QQuickWindow*>(made);
    // The views are part of the program: one that does not load is a broken build.
    if (!window)
        qFatal("the view %s did not load: %s", qPrintable(view), qPrintable(errors));
    window->setColor(Qt::black);
    window->installEventFilter(this);
    return window;
}

QQuickWindow* AppDelegate::makeFixedWindow(const QString& view, const QString& title, QSize size,
                                           Qt::WindowFlags buttons) {
    QQuickWindow* window = makeWindow(view);
    window->setTitle(title);
    // CustomizeWindowHint switches off the default title-bar decorations, so only the title, the
    // close button and the buttons passed in are asked for.
    window->setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                     Qt::WindowCloseButtonHint | buttons);
    window->resize(size);
    // Equal minimum and maximum sizes keep the user from resizing the window.
    window->setMinimumSize(size);
    window->setMaximumSize(size);
    centreWindow(*window);
    return window;
}

QQuickWindow* AppDelegate::workspaceWindow() {
    if (m_main)
        return m_main.get();
    // The preview's player (and its library) comes with the workspace, so a start that
    // never shows it pays for neither. One that cannot start leaves no workspace to show.
    try {
        // The probe is there only to see whether creation throws, and it is gone at the end of the
        // block. After a failure m_main stays null, so the next request for the workspace tries
        // again.
        MpvHandle probe = createMpvHandle();
    } catch (const std::exception& error) {
        emit playerFailed(QString::fromUtf8(error.what()));
        return nullptr;
    }
    m_main.reset(makeWindow(QStringLiteral("WorkspaceWindow")));
    m_main->setTitle(ToolDescriptor::name);
    for (ToolView* tool : m_main->findChildren<ToolView*>())
        m_snapping.follow(*tool);
    // The view's content size, with the menu bar above it.
    const int menuBar = m_main->property("menuBarHeight").toInt();
    const QSize content = ToolDescriptor::windowSize.toSize();
    m_main->resize(content + QSize(0, menuBar));
    // The minimum never exceeds the starting content in either direction. With content of 800 by
    // 600 and a menu bar of 30, the 900 by 570 minimum becomes 800 by 570, and the window's
    // minimum 800 by 600.
    m_main->setMinimumSize(workspaceMinimum.boundedTo(content) + QSize(0, menuBar));
    if (!m_workspaceFrame.restore(*m_main))
        centreWindow(*m_main);
    // Connected after the frame is restored or centred, so those changes do not start the timer.
    // Each later change restarts it, so a drag leads to one write, 400 ms after its last step.
    for (auto changed :
         {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(m_main.get(), changed, &m_frameSaver, qOverload<>(&QTimer::start));
    return m_main.get();
}

// The welcome window is hidden only once the workspace is shown, so a workspace that cannot be
// made leaves the welcome window in place. Hiding it here bypasses closeRequested() and so cannot
// lead to quitting.
void AppDelegate::bringWorkspaceForward() {
    QQuickWindow* workspace = workspaceWindow();
    if (!workspace)
        return;
    orderFront(workspace);
    if (m_welcome)
        m_welcome->hide();
}

void AppDelegate::orderFront(QWindow* window) {
    if (window->windowState() & Qt::WindowMinimized)
        window->showNormal();
    else
        window->show();
    window->raise();
    // The token serves one activation: the exchange empties it, and windows brought forward later
    // get an empty one until setLaunchToken() is called again.
    activateWithToken(*window, std::exchange(m_launchToken, {}));
}

void AppDelegate::closeRequested(QQuickWindow* window) {
    // Checked before anything changes, so a refused close leaves the window, its frame and its
    // tools as they were. The other two windows may close during an operation.
    if (window == m_main.get() && m_workbench.busy()) {
        m_desktop.beep();
        return;
    }
    // Saved before hiding, while the window still has its place on screen.
    if (window == m_main.get())
        saveWorkspaceFrame();
    window->hide();
    // A closed workspace keeps its project but must not play on unseen (and heard); the
    // preview stays empty until the selection changes. Minimising keeps it.
    if (window == m_main.get())
        for (ToolView* tool : window->findChildren<ToolView*>())
            tool->disappear();
    // Closing the last window on screen quits, by the same road as Quit.
    if (!anyWindowVisible(true))
        terminate();
}

void AppDelegate::sendToFocusedItem(const char* method) {
    QWindow* focused = QGuiApplication::focusWindow();
    auto* window = qobject_cast<QQuickWindow*>(focused);
    QQuickItem* item = window ? window->activeFocusItem() : nullptr;
    if (!item)
        return;
    const QByteArray signature = QByteArray(method) + "()";
    // The lookup needs the full signature, such as "copy()". An item without that method is passed
    // over quietly, where invoking it blindly would log a warning.
    if (item->metaObject()->indexOfMethod(signature.constData()) >= 0)
        QMetaObject::invokeMethod(item, method);
}

// Closing a window passes true, so a minimised window keeps the program running; reopen() passes
// false, as a minimised window gives the user nothing to see.
bool AppDelegate::anyWindowVisible(bool countMinimised) const {
    for (QQuickWindow* window : {m_welcome.get(), m_main.get(), m_about.get()})
        if (window && window->isVisible() &&
            (countMinimised || !(window->windowState() & Qt::WindowMinimized)))
            return true;
    return false;
}

void AppDelegate::saveWorkspaceFrame() {
    // Stopping the timer drops a write still waiting, since the save below already covers it.
    // Without a workspace window nothing is written, and the stored frame stays.
    m_frameSaver.stop();
    if (m_main)
        m_workspaceFrame.save(*m_main);
}
