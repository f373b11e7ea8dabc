#include "shell/MainWindow.h"

#include "base/RunTimeError.h"
#include "base/Texts.h"
#include "check/FillResultGrid.h"
#include "formats/DateTimeFormats.h"
#include "output/ClipboardText.h"
#include "shell/AboutDialog.h"
#include "shell/BrowseForProgram.h"
#include "shell/FormResize.h"
#include "shell/Hourglass.h"
#include "shell/KeyboardRules.h"
#include "shell/MessageBoxes.h"
#include "shell/PrintCommand.h"
#include "shell/ResultGridModel.h"
#include "shell/SecondInstance.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace tambrix::shell {

namespace {

// Dispatches that follow one another this closely, with nothing to handle, come from a loop that only
// polls; after this many in a row, each one waits briefly for an event.
constexpr auto kQuickDispatchGap = std::chrono::microseconds(100);
constexpr int kPollingStreak = 200;

QString fromUtf8(const char* text) {
    return QString::fromUtf8(text);
}

QFont fontOf(const char* family, int pixelHeight) {
    QFont font(QString::fromUtf8(family));
    font.setPixelSize(pixelHeight);
    return font;
}

// "MS Sans Serif" and "System" have no face of their own on Linux; the metric-compatible Arial face
// (Liberation Sans) stands closer to them than fontconfig's general sans-serif fallback.
void substituteWindowsFonts() {
    for (const char* family : {"MS Sans Serif", "System"})
        QFont::insertSubstitutions(QString::fromUtf8(family),
                                   {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
}

} // namespace

MainWindow::MainWindow(platform::SystemServices& services, QWidget* parent)
    : QMainWindow(parent), m_services(services), m_encoding(services.textEncoding()),
      m_survey(services, DateTimeFormats(services.intlSection())), m_run(m_survey, m_grid, *this),
      m_model(new ResultGridModel(m_grid, m_encoding, this)), m_keyboard(new KeyboardRules(this)) {
    substituteWindowsFonts();
    buildForm();
    buildMenu();
    applyStartValues(DesignedStartValues());
    applyCaptions(DesignedWindowTexts());
    m_wake.setSingleShot(true);
    m_wake.setInterval(1);
    m_services.setMessagePump(this);
    setWindowIcon(ProgramIcon()); // last: the icon is read once the rest has been built
}

MainWindow::~MainWindow() {
    // The grid goes before the QWidget part of the window, which would still hide the view showing it.
    m_gridView->setModel(nullptr);
    delete m_model;
    m_services.setMessagePump(nullptr);
    SetHourglass(false);
}

// --- The form ----------------------------------------------------------------------------------------

void MainWindow::buildForm() {
    setObjectName("Form1");
    setFont(fontOf("MS Sans Serif", 11));
    auto* client = new QWidget(this);
    setCentralWidget(client);
    const QFont controls = fontOf("MS Sans Serif", 12);

    m_gridView = new QTableView(client);
    m_gridView->setObjectName("Tabelle");
    m_gridView->setGeometry(8, 48, 617, 345);
    m_gridView->setModel(m_model);
    m_gridView->setFont(fontOf("Arial", 12));
    QPalette yellow = m_gridView->palette();
    yellow.setColor(QPalette::Base, Qt::yellow);
    m_gridView->setPalette(yellow);
    m_gridView->setShowGrid(true);
    m_gridView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_gridView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_gridView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gridView->setTabKeyNavigation(false); // Tab leaves the grid for the next control, as it does elsewhere
    m_gridView->setWordWrap(false);
    m_gridView->setTextElideMode(Qt::ElideNone); // a long text is cut at its cell's border
    m_gridView->verticalHeader()->hide();
    m_gridView->verticalHeader()->setMinimumSectionSize(1);
    m_gridView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_gridView->horizontalHeader()->setMinimumSectionSize(1);
    m_gridView->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_gridView->horizontalHeader()->setStretchLastSection(false);
    m_gridView->horizontalHeader()->setHighlightSections(false);
    m_gridView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_model, &QAbstractItemModel::modelReset, this,
            [this] { m_gridView->horizontalHeader()->setVisible(m_model->headerIsFixed()); });

    m_pathEdit = new QLineEdit(client);
    m_pathEdit->setObjectName("Text1");
    m_pathEdit->setGeometry(8, 24, 251, 21);
    m_pathEdit->setFont(controls);

    const auto button = [&](const char* name, int left) {
        auto* control = new QPushButton(client);
        control->setObjectName(name);
        control->setGeometry(left, 24, 85, 19);
        control->setFont(controls);
        control->setAutoDefault(false);
        return control;
    };
    m_browseButton = button("SearchFileButton", 270);
    m_startButton = button("StartButton", 360);
    m_printButton = button("PrintButton", 450);
    m_infoButton = button("InfoButton", 540);
    m_infoButton->setText(fromUtf8(kInfoButtonCaption));
    m_printButton->setEnabled(false);

    m_pathLabel = new QLabel(client);
    m_pathLabel->setObjectName("Label1");
    m_pathLabel->setGeometry(8, 8, 50, 13);
    m_pathLabel->setFont(controls);
    m_pathLabel->setBuddy(m_pathEdit);

    connectButton(m_browseButton, &MainWindow::onBrowseClicked);
    connectButton(m_startButton, &MainWindow::onStartClicked);
    connectButton(m_printButton, &MainWindow::onPrintClicked);
    connectButton(m_infoButton, &MainWindow::onInfoClicked);

    QWidget::setTabOrder(m_gridView, m_pathEdit);
    QWidget::setTabOrder(m_pathEdit, m_browseButton);
    QWidget::setTabOrder(m_browseButton, m_startButton);
    QWidget::setTabOrder(m_startButton, m_printButton);
    QWidget::setTabOrder(m_printButton, m_infoButton);

    m_keyboard->guardTextField(m_pathEdit);
}

void MainWindow::buildMenu() {
    QMenuBar* bar = menuBar();
    const auto item = [](QMenu* menu, const char* name) {
        QAction* action = menu->addAction(QString());
        action->setObjectName(name);
        return action;
    };
    m_fileMenu = bar->addMenu(QString());
    m_fileMenu->setObjectName("Datei1");
    m_browseItem = item(m_fileMenu, "Durchsuchen1");
    m_printItem = item(m_fileMenu, "Drucken1");
    m_copyItem = item(m_fileMenu, "CopyClip");
    m_copyItem->setEnabled(false);
    m_fileMenu->addSeparator()->setObjectName("N1");
    m_checkItem = item(m_fileMenu, "Tambrix1");
    m_exitItem = item(m_fileMenu, "Programmbeenden1");

    m_optionMenu = bar->addMenu(fromUtf8(kOptionMenuCaption));
    m_optionMenu->setObjectName("Option1");
    m_extendedSearchItem = item(m_optionMenu, "WaitForAnswer");
    m_extendedSearchItem->setCheckable(true); // the action inverts its own check mark when triggered
    m_languageItem = item(m_optionMenu, "Sprache");

    m_infoItem = bar->addAction(fromUtf8(kInfoMenuCaption));
    m_infoItem->setObjectName("Info1");

    connectAction(m_browseItem, &MainWindow::onBrowseClicked);
    connectAction(m_printItem, &MainWindow::onPrintClicked);
    connectAction(m_copyItem, &MainWindow::onCopyClicked);
    connectAction(m_checkItem, &MainWindow::onStartClicked);
    connectAction(m_exitItem, &MainWindow::onExitClicked);
    connectAction(m_languageItem, &MainWindow::onLanguageClicked);
    connectAction(m_infoItem, &MainWindow::onInfoClicked);
    m_keyboard->guardMenuBar(bar);
}

void MainWindow::applyCaptions(const WindowTexts& captions) {
    setWindowTitle(fromUtf8(captions.windowTitle));
    m_pathLabel->setText(fromUtf8(captions.pathLabel));
    // The label keeps its designed place and grows where the face is wider than the designed one.
    m_pathLabel->resize(std::max(50, m_pathLabel->sizeHint().width()), 13);
    m_browseButton->setText(fromUtf8(captions.searchFileButton));
    // The Start button says what a click on it does: cancel while a check offers it, check otherwise.
    m_startButton->setText(m_offersCancel ? fromUtf8(TextsFor(m_language.language()).cancelCaption)
                                          : fromUtf8(captions.startButton));
    m_extendedSearchItem->setText(fromUtf8(captions.waitForAnswer));
    m_printButton->setText(fromUtf8(captions.printButton));
    m_fileMenu->setTitle(fromUtf8(captions.fileMenu));
    m_browseItem->setText(fromUtf8(captions.browseItem));
    m_checkItem->setText(fromUtf8(captions.startItem));
    m_printItem->setText(fromUtf8(captions.printItem));
    m_copyItem->setText(fromUtf8(captions.copyItem));
    m_exitItem->setText(fromUtf8(captions.exitItem));
    m_languageItem->setText(fromUtf8(captions.languageItem));
}

// --- Start-up and closing ----------------------------------------------------------------------------

void MainWindow::startUp() {
    m_secondInstance.emplace();
    StartValues values = DesignedStartValues();
    std::optional<std::string> failure;
    try {
        LoadStartValues(values, m_services,
                        screen() ? static_cast<int>(screen()->logicalDotsPerInchY()) : 96);
    } catch (const RunTimeError& error) {
        failure = error.text();
        values.applyLanguage = false;
    }
    KeepOnAScreen(values);
    applyStartValues(values);
    if (failure) {
        ShowStandardError(this, m_applicationTitle, *failure);
        return;
    }
    atHandlerEdge([&] {
        if (values.applyLanguage)
            applyLanguage();
    });
}

void MainWindow::applyStartValues(const StartValues& values) {
    m_applicationTitle = values.applicationTitle;
    m_language = values.language;
    m_pathEdit->setText(QString::fromStdString(values.programPath));
    m_extendedSearchItem->setChecked(values.extendedSearch);
    m_outerBounds = QRect(values.left, values.top, values.width, values.height);
    m_boundsPending = true;
    move(values.left, values.top);
    resize(values.width, values.height);
    for (int column = 0; column < ResultGrid::ColumnCount; ++column)
        m_gridView->setColumnWidth(column, values.columnWidths[column]);
    m_gridView->verticalHeader()->setDefaultSectionSize(values.rowHeight);
    m_gridView->horizontalHeader()->setFixedHeight(values.rowHeight + 1);
    m_model->refresh();
}

StartValues MainWindow::currentValues() const {
    StartValues values;
    values.applicationTitle = m_applicationTitle;
    values.language = m_language;
    values.programPath = m_pathEdit->text().toStdString();
    values.extendedSearch = m_extendedSearchItem->isChecked();
    // The bounds of the normal window, also while it is minimised or maximised: its outer frame, with the
    // borders the normal window has (a maximised one has fewer or none).
    const bool restored = isMinimized() || isMaximized() || isFullScreen();
    const QRect inner = restored && normalGeometry().isValid() ? normalGeometry() : geometry();
    const QMargins frame = restored && !m_normalFrame.isNull() ? m_normalFrame : frameMargins();
    const QRect outer = inner.marginsAdded(frame);
    values.left = outer.left();
    values.top = outer.top();
    values.width = outer.width();
    values.height = outer.height();
    for (int column = 0; column < ResultGrid::ColumnCount; ++column)
        values.columnWidths[column] = m_gridView->columnWidth(column);
    values.rowHeight = m_gridView->verticalHeader()->defaultSectionSize();
    return values;
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    QTimer::singleShot(0, this, [this] { applyOuterBounds(); });
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    noteNormalFrame();
    applyOuterBounds();
}

void MainWindow::applyOuterBounds() {
    // The start values give the outer frame; the frame's own size is known once the window manager has
    // framed the window, which may be some events after it was shown.
    if (!m_boundsPending || !isVisible())
        return;
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame.width() <= 0 && frame.height() <= 0)
        return;
    m_boundsPending = false;
    resize(m_outerBounds.size() - frame);
    move(m_outerBounds.topLeft());
}

bool MainWindow::mayClose() {
    if (!m_offersCancel) {
        if (!m_run.isRunning())
            return true;
        m_closePending = true; // a cancelled check is unwinding: close once it has returned
        return false;
    }
    const Texts& texts = TextsFor(m_language.language());
    ShowMessageText(this, texts.closeRefusedText, texts.closeRefusedCaption, MessageIcon::Information);
    return false;
}

void MainWindow::saveOnClose() {
    SaveEndValues(currentValues(), m_services);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    bool allowed = false;
    atHandlerEdge([&] {
        allowed = mayClose();
        if (allowed)
            saveOnClose();
    });
    if (allowed)
        event->accept();
    else
        event->ignore();
}

// --- Handlers ----------------------------------------------------------------------------------------

void MainWindow::atHandlerEdge(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const RunTimeError& error) {
        ShowStandardError(this, m_applicationTitle, error.text());
    } catch (const std::exception& error) {
        ShowStandardError(this, m_applicationTitle, error.what());
    }
}

void MainWindow::connectAction(QAction* action, void (MainWindow::*handler)()) {
    connect(action, &QAction::triggered, this,
            [this, handler] { atHandlerEdge([this, handler] { (this->*handler)(); }); });
}

void MainWindow::connectButton(QPushButton* button, void (MainWindow::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            [this, handler] { atHandlerEdge([this, handler] { (this->*handler)(); }); });
}

void MainWindow::onStartClicked() {
    // A click during a check is that check's cancel request and returns at once.
    const bool outermost = !m_run.isRunning();
    const auto afterRun = [this] {
        m_model->refresh();
        if (m_closePending) {
            m_closePending = false;
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        }
    };
    try {
        m_run.click();
    } catch (...) {
        if (outermost) {
            m_run.returnToIdle();
            afterRun();
        }
        throw;
    }
    if (outermost)
        afterRun();
}

void MainWindow::onBrowseClicked() {
    if (const std::optional<QString> chosen = BrowseForProgram(m_services, m_pathEdit->text(), this))
        m_pathEdit->setText(*chosen);
}

void MainWindow::onPrintClicked() {
    SetHourglass(true);
    if (!m_printer)
        m_printer = std::make_unique<qtoutput::DefaultPrinterCanvas>(this);
    PrintReport({m_language.language(), &m_grid, m_encoding, m_pathEdit->text().toStdString(), this,
                 m_applicationTitle, &m_services, m_printer.get()});
    SetHourglass(false);
}

void MainWindow::onInfoClicked() {
    AboutDialog dialog(m_language.language(), this);
    dialog.exec();
}

void MainWindow::onCopyClicked() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(ToUtf8(ClipboardText(m_grid), m_encoding)));
}

void MainWindow::onExitClicked() {
    close();
}

void MainWindow::endOnSignal() {
    // A handler waiting in a dialog (a message, the extended-search prompt, the file dialog) returns with
    // Cancel once control is back in its loop.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
    if (m_run.isRunning()) {
        atHandlerEdge([this] { onStartClicked(); }); // the running check's cancel request
        m_closePending = true;
        return;
    }
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void MainWindow::onExtendedSearchClicked() {
    m_extendedSearchItem->trigger();
}

void MainWindow::onLanguageClicked() {
    m_language = app::LanguageSetting::of(m_language.language() == Language::German ? Language::English
                                                                                    : Language::German);
    applyLanguage();
}

void MainWindow::applyLanguage() {
    m_qtTexts.follow(m_language.language());
    applyCaptions(TextsFor(m_language.language()).window);
    SetColumnHeaders(m_grid, m_language.language(), m_encoding);
    m_model->refresh();
}

void MainWindow::fitGridToWindow() {
    const QRect outer = frameGeometry();
    const GridSize size = FormResizeGridSize(outer.width(), outer.height(), centralWidget()->width(),
                                             centralWidget()->height());
    m_gridView->resize(size.width, size.height);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    noteNormalFrame();
    fitGridToWindow();
}

QMargins MainWindow::frameMargins() const {
    return QMargins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                    frameGeometry().right() - geometry().right(),
                    frameGeometry().bottom() - geometry().bottom());
}

void MainWindow::noteNormalFrame() {
    if (windowState() != Qt::WindowNoState)
        return;
    if (const QMargins frame = frameMargins(); !frame.isNull())
        m_normalFrame = frame;
}

void MainWindow::onDoubleClicked() {
    // The designed form's box for its developers: "Test" and the grid font's height as the form gives it
    // (negative: a height in pixels rather than in points).
    ShowMessageText(this, "Test" + std::to_string(-m_gridView->font().pixelSize()), "Test",
                    MessageIcon::Stop);
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    atHandlerEdge([this] { onDoubleClicked(); });
}

// --- The check run's view ----------------------------------------------------------------------------

std::string MainWindow::programPath() {
    return m_pathEdit->text().toStdString();
}

bool MainWindow::extendedSearch() {
    return m_extendedSearchItem->isChecked();
}

void MainWindow::runStateChanged(RunState state, bool finishedOnce) {
    if (state == RunState::Starting) {
        m_pidBeforeStart = m_services.startedProcess().pid;
        m_startNoticed = false;
    }
    // While the prompt shows, the window takes no input and its controls stay as they were.
    if (state == RunState::Prompting) {
        setEnabled(false);
        return;
    }
    setEnabled(true);
    m_offersCancel = OffersCancel(state);
    const Texts& texts = TextsFor(m_language.language());
    m_startButton->setText(fromUtf8(m_offersCancel ? texts.cancelCaption : texts.checkCaption));
    m_fileMenu->menuAction()->setEnabled(!m_offersCancel);
    // The path may be changed until the check has looked at it, and again once Cancel has been pressed.
    m_browseButton->setEnabled(state == RunState::Idle || state == RunState::Starting ||
                               state == RunState::Cancelling);
    SetHourglass(state == RunState::WaitingForRunningCopy || state == RunState::Running ||
                 state == RunState::Cancelling);
    // Print and Copy are enabled by the first run that reaches its end, and stay so.
    if (finishedOnce) {
        m_printButton->setEnabled(true);
        m_copyItem->setEnabled(true);
    }
}

void MainWindow::focusMainWindow() {
    activateWindow();
    raise();
}

void MainWindow::showMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
    // No hourglass over a message box: the box waits for the user, not for the check.
    const bool busy = HourglassShown();
    SetHourglass(false);
    ShowMessageText(this, text, caption, icon);
    SetHourglass(busy);
}

bool MainWindow::askExtendedSearch(const std::string& caption, const std::string& text) {
    return AskOkCancel(caption, text);
}

void MainWindow::noticeStartedProgram() {
    // The run starts the program minimised unless the extended search is on; on this desktop the window
    // manager is asked to do that once the start has returned the program's process id.
    if (m_startNoticed || !m_run.isRunning())
        return;
    const int pid = m_services.startedProcess().pid;
    if (pid == 0 || pid == m_pidBeforeStart)
        return;
    m_startNoticed = true;
    if (!extendedSearch())
        m_minimiser.minimise(pid);
}

void MainWindow::dispatchPending() {
    if (m_dispatchObserver)
        m_dispatchObserver();
    noticeStartedProgram();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const auto now = std::chrono::steady_clock::now();
    const bool quick = now - m_lastDispatchEnd < kQuickDispatchGap;
    if (!quick)
        m_idleStreak = 0;
    if (m_idleStreak >= kPollingStreak) {
        // A loop that only polls (the wait for a running copy to end) would keep a processor busy: let
        // each of its dispatches wait up to a millisecond for an event instead of returning at once.
        m_wake.start();
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        m_wake.stop();
    } else {
        const bool handled = dispatcher->processEvents(QEventLoop::AllEvents);
        m_idleStreak = quick && !handled ? m_idleStreak + 1 : 0;
    }
    m_lastDispatchEnd = std::chrono::steady_clock::now();
}

} // namespace tambrix::shell
