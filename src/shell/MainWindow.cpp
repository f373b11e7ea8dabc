#include "shell/MainWindow.h"

#include "check/CheckRunTexts.h"
#include "check/FillResultGrid.h"
#include "output/ClipboardText.h"
#include "shell/AboutDialog.h"
#include "shell/FormResize.h"
#include "shell/Hourglass.h"
#include "shell/MessageBoxes.h"
#include "shell/PrintCommand.h"
#include "shell/ResultGridModel.h"
#include "shell/SecondInstance.h"
#include "shell/ShellTexts.h"
#include "survey/DateTimeFormats.h"
#include "survey/RunTimeError.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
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

// The browse dialog receives at most this many characters of the path field as its file name.
constexpr int kDialogNameLimit = 79;

// Dispatches that follow one another this closely, with nothing to handle, come from a loop that only
// polls; after this many in a row, each one waits briefly for an event.
constexpr auto kQuickDispatchGap = std::chrono::microseconds(100);
constexpr int kPollingStreak = 200;

// Linux programs carry no extension, so a second filter shows every file.
constexpr const char* kAllFilesFilter = "All files (*)";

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

bool isCaptionOf(const std::string& caption, const char* (*captionFor)(int)) {
    return caption == captionFor(1) || caption == captionFor(2);
}

} // namespace

MainWindow::MainWindow(platform::SystemServices& services, QWidget* parent)
    : QMainWindow(parent), m_services(services), m_encoding(services.textEncoding()),
      m_survey(services, DateTimeFormats(services.intlSection())), m_run(m_survey, m_grid, *this),
      m_model(new ResultGridModel(m_grid, m_encoding, this)) {
    substituteWindowsFonts();
    buildForm();
    buildMenu();
    applyStartValues(DesignedStartValues());
    applyCaptions(DesignedCaptions());
    m_wake.setSingleShot(true);
    m_wake.setInterval(1);
    m_services.setMessagePump(this);
    setWindowIcon(ProgramIcon()); // last: the icon is read once the rest has been built
}

MainWindow::~MainWindow() {
    // The grid goes before the QWidget part of the window, which would still hide the view showing it.
    Tabelle->setModel(nullptr);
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

    Tabelle = new QTableView(client);
    Tabelle->setObjectName("Tabelle");
    Tabelle->setGeometry(8, 48, 617, 345);
    Tabelle->setModel(m_model);
    Tabelle->setFont(fontOf("Arial", 12));
    QPalette yellow = Tabelle->palette();
    yellow.setColor(QPalette::Base, Qt::yellow);
    Tabelle->setPalette(yellow);
    Tabelle->setShowGrid(true);
    Tabelle->setSelectionBehavior(QAbstractItemView::SelectRows);
    Tabelle->setSelectionMode(QAbstractItemView::SingleSelection);
    Tabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tabelle->setWordWrap(false);
    Tabelle->setTextElideMode(Qt::ElideNone); // a long text is cut at its cell's border
    Tabelle->verticalHeader()->hide();
    Tabelle->verticalHeader()->setMinimumSectionSize(1);
    Tabelle->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Tabelle->horizontalHeader()->setMinimumSectionSize(1);
    Tabelle->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Tabelle->horizontalHeader()->setStretchLastSection(false);
    Tabelle->horizontalHeader()->setHighlightSections(false);
    Tabelle->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_model, &QAbstractItemModel::modelReset, this,
            [this] { Tabelle->horizontalHeader()->setVisible(m_model->headerIsFixed()); });

    Text1 = new QLineEdit(client);
    Text1->setObjectName("Text1");
    Text1->setGeometry(8, 24, 251, 21);
    Text1->setFont(controls);

    const auto button = [&](const char* name, int left) {
        auto* control = new QPushButton(client);
        control->setObjectName(name);
        control->setGeometry(left, 24, 85, 19);
        control->setFont(controls);
        control->setAutoDefault(false);
        return control;
    };
    SearchFileButton = button("SearchFileButton", 270);
    StartButton = button("StartButton", 360);
    PrintButton = button("PrintButton", 450);
    InfoButton = button("InfoButton", 540);
    InfoButton->setText(fromUtf8(kInfoButtonCaption));
    PrintButton->setEnabled(false);

    Label1 = new QLabel(client);
    Label1->setObjectName("Label1");
    Label1->setGeometry(8, 8, 50, 13);
    Label1->setFont(controls);
    Label1->setBuddy(Text1);

    connectButton(SearchFileButton, &MainWindow::SearchFileButtonClick);
    connectButton(StartButton, &MainWindow::StartButtonClick);
    connectButton(PrintButton, &MainWindow::PrintButtonClick);
    connectButton(InfoButton, &MainWindow::InfoButtonClick);

    QWidget::setTabOrder(Tabelle, Text1);
    QWidget::setTabOrder(Text1, SearchFileButton);
    QWidget::setTabOrder(SearchFileButton, StartButton);
    QWidget::setTabOrder(StartButton, PrintButton);
    QWidget::setTabOrder(PrintButton, InfoButton);
}

void MainWindow::buildMenu() {
    QMenuBar* bar = menuBar();
    const auto item = [this](QMenu* menu, const char* name) {
        QAction* action = menu->addAction(QString());
        action->setObjectName(name);
        return action;
    };
    Datei1 = bar->addMenu(QString());
    Datei1->setObjectName("Datei1");
    Durchsuchen1 = item(Datei1, "Durchsuchen1");
    Drucken1 = item(Datei1, "Drucken1");
    CopyClip = item(Datei1, "CopyClip");
    CopyClip->setEnabled(false);
    Datei1->addSeparator()->setObjectName("N1");
    Tambrix1 = item(Datei1, "Tambrix1");
    Programmbeenden1 = item(Datei1, "Programmbeenden1");

    Option1 = bar->addMenu(fromUtf8(kOptionMenuCaption));
    Option1->setObjectName("Option1");
    WaitForAnswer = item(Option1, "WaitForAnswer");
    WaitForAnswer->setCheckable(true); // the action inverts its own check mark when triggered
    Sprache = item(Option1, "Sprache");

    Info1 = bar->addAction(fromUtf8(kInfoMenuCaption));
    Info1->setObjectName("Info1");

    connectAction(Durchsuchen1, &MainWindow::SearchFileButtonClick);
    connectAction(Drucken1, &MainWindow::PrintButtonClick);
    connectAction(CopyClip, &MainWindow::CopyToClipboard);
    connectAction(Tambrix1, &MainWindow::StartButtonClick);
    connectAction(Programmbeenden1, &MainWindow::ProgrammEnde);
    connectAction(Sprache, &MainWindow::SpracheClick);
    connectAction(Info1, &MainWindow::InfoButtonClick);
}

void MainWindow::applyCaptions(const WindowCaptions& captions) {
    setWindowTitle(fromUtf8(captions.windowTitle));
    Label1->setText(fromUtf8(captions.label1));
    // The label keeps its designed place and grows where the face is wider than the designed one.
    Label1->resize(std::max(50, Label1->sizeHint().width()), 13);
    SearchFileButton->setText(fromUtf8(captions.searchFileButton));
    // The Start button says what a click on it does: cancel while a check runs, check otherwise.
    const bool cancels = m_run.isRunning() && !fileMenuEnabled();
    StartButton->setText(cancels ? fromUtf8(CheckRunTexts::cancelCaption(m_language))
                                 : fromUtf8(captions.startButton));
    WaitForAnswer->setText(fromUtf8(captions.waitForAnswer));
    PrintButton->setText(fromUtf8(captions.printButton));
    Datei1->setTitle(fromUtf8(captions.fileMenu));
    Durchsuchen1->setText(fromUtf8(captions.browseItem));
    Tambrix1->setText(fromUtf8(captions.startItem));
    Drucken1->setText(fromUtf8(captions.printItem));
    CopyClip->setText(fromUtf8(captions.copyItem));
    Programmbeenden1->setText(fromUtf8(captions.exitItem));
    Sprache->setText(fromUtf8(captions.languageItem));
}

// --- Start-up and closing ----------------------------------------------------------------------------

void MainWindow::FormCreate() {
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
        FinishStartUp(values, m_services);
        if (values.applyLanguage)
            ApplyLanguage();
    });
}

void MainWindow::applyStartValues(const StartValues& values) {
    m_applicationTitle = values.applicationTitle;
    m_language = values.language;
    Text1->setText(QString::fromStdString(values.programPath));
    WaitForAnswer->setChecked(values.extendedSearch);
    m_outerBounds = QRect(values.left, values.top, values.width, values.height);
    m_boundsPending = true;
    move(values.left, values.top);
    resize(values.width, values.height);
    for (int column = 0; column < ResultGrid::ColumnCount; ++column)
        Tabelle->setColumnWidth(column, values.columnWidths[column]);
    Tabelle->verticalHeader()->setDefaultSectionSize(values.rowHeight);
    Tabelle->horizontalHeader()->setFixedHeight(values.rowHeight + 1);
    m_model->refresh();
}

StartValues MainWindow::currentValues() const {
    StartValues values;
    values.applicationTitle = m_applicationTitle;
    values.language = m_language;
    values.programPath = Text1->text().toStdString();
    values.extendedSearch = WaitForAnswer->isChecked();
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
        values.columnWidths[column] = Tabelle->columnWidth(column);
    values.rowHeight = Tabelle->verticalHeader()->defaultSectionSize();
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

bool MainWindow::FormCloseQuery() {
    if (fileMenuEnabled()) {
        if (!m_run.isRunning())
            return true;
        m_closePending = true; // a cancelled check is unwinding: close once it has returned
        return false;
    }
    ShowMessageText(this, CloseRefusedText(m_language), CloseRefusedCaption(m_language),
                    MessageIcon::Information);
    return false;
}

void MainWindow::FormClose() {
    SaveEndValues(currentValues(), m_services);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    bool allowed = false;
    atHandlerEdge([&] {
        allowed = FormCloseQuery();
        if (allowed)
            FormClose();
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

void MainWindow::StartButtonClick() {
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
        m_run.StartButtonClick();
    } catch (...) {
        if (outermost) {
            returnToIdle();
            afterRun();
        }
        throw;
    }
    if (outermost)
        afterRun();
}

void MainWindow::returnToIdle() {
    StartButton->setText(fromUtf8(CheckRunTexts::checkCaption(m_language)));
    setFileMenuEnabled(true);
    setBrowseEnabled(true);
    setEnabled(true);
    SetHourglass(false);
}

void MainWindow::SearchFileButtonClick() {
    QFileDialog dialog(this);
    dialog.setObjectName("CMDialog");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({fromUtf8(kProgramFilter), fromUtf8(kAllFilesFilter)});
    dialog.selectFile(Text1->text().left(kDialogNameLimit));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        Text1->setText(dialog.selectedFiles().constFirst());
}

void MainWindow::PrintButtonClick() {
    SetHourglass(true);
    if (!m_printer)
        m_printer = std::make_unique<qtoutput::DefaultPrinterCanvas>(this);
    PrintReport({m_language, &m_grid, m_encoding, Text1->text().toStdString(), this, m_applicationTitle,
                 &m_services, m_printer.get()});
    SetHourglass(false);
}

void MainWindow::InfoButtonClick() {
    AboutDialog dialog(m_language, this);
    dialog.exec();
}

void MainWindow::CopyToClipboard() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(ToUtf8(ClipboardText(m_grid), m_encoding)));
}

void MainWindow::ProgrammEnde() {
    close();
}

void MainWindow::EndOnSignal() {
    // A handler waiting in a dialog (a message, the extended-search prompt, the file dialog) returns with
    // Cancel once control is back in its loop.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
    if (m_run.isRunning()) {
        atHandlerEdge([this] { StartButtonClick(); }); // the running check's cancel request
        m_closePending = true;
        return;
    }
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void MainWindow::WaitForAnswerClick() {
    WaitForAnswer->trigger();
}

void MainWindow::SpracheClick() {
    m_language = m_language == 1 ? 2 : 1;
    ApplyLanguage();
}

void MainWindow::ApplyLanguage() {
    applyCaptions(CaptionsFor(m_language));
    SetColumnHeaders(m_grid, m_language, m_encoding);
    m_model->refresh();
}

void MainWindow::FormResize() {
    const QRect outer = frameGeometry();
    const GridSize size = FormResizeGridSize(outer.width(), outer.height(), centralWidget()->width(),
                                             centralWidget()->height());
    Tabelle->resize(size.width, size.height);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    noteNormalFrame();
    FormResize();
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

void MainWindow::FormDblClick() {
    ShowMessageText(this, "Test" + std::to_string(-Tabelle->font().pixelSize()), "Test", MessageIcon::Stop);
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    atHandlerEdge([this] { FormDblClick(); });
}

// --- The check run's view ----------------------------------------------------------------------------

std::string MainWindow::programPath() {
    return Text1->text().toStdString();
}

bool MainWindow::extendedSearch() {
    return WaitForAnswer->isChecked();
}

std::string MainWindow::startButtonCaption() {
    return StartButton->text().toStdString();
}

void MainWindow::setStartButtonCaption(const std::string& caption) {
    // The run picks its captions in the language it began with; the button shows the current language's.
    if (isCaptionOf(caption, &CheckRunTexts::cancelCaption))
        StartButton->setText(fromUtf8(CheckRunTexts::cancelCaption(m_language)));
    else if (isCaptionOf(caption, &CheckRunTexts::checkCaption))
        StartButton->setText(fromUtf8(CheckRunTexts::checkCaption(m_language)));
    else
        StartButton->setText(QString::fromStdString(caption));
}

bool MainWindow::fileMenuEnabled() const {
    return Datei1->menuAction()->isEnabled();
}

void MainWindow::setFileMenuEnabled(bool enabled) {
    Datei1->menuAction()->setEnabled(enabled);
}

void MainWindow::setBrowseEnabled(bool enabled) {
    SearchFileButton->setEnabled(enabled);
}

void MainWindow::setPrintEnabled(bool enabled) {
    PrintButton->setEnabled(enabled);
}

void MainWindow::setCopyEnabled(bool enabled) {
    CopyClip->setEnabled(enabled);
}

void MainWindow::setMainWindowEnabled(bool enabled) {
    setEnabled(enabled);
}

void MainWindow::focusMainWindow() {
    activateWindow();
    raise();
}

void MainWindow::setHourglass(bool busy) {
    SetHourglass(busy);
}

void MainWindow::showMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
    ShowMessageText(this, text, caption, icon);
}

bool MainWindow::askExtendedSearch(const std::string& caption, const std::string& text) {
    return AskOkCancel(caption, text);
}

void MainWindow::dispatchPending() {
    if (m_dispatchObserver)
        m_dispatchObserver();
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
