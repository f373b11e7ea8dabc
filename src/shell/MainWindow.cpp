#include "shell/MainWindow.h"

#include "base/PathText.h"
#include "shell/AboutDialog.h"
#include "shell/BrowseForProgram.h"
#include "shell/DesignedColours.h"
#include "shell/Hourglass.h"
#include "shell/KeyboardRules.h"
#include "shell/MessageBoxes.h"
#include "shell/PrintCommand.h"
#include "shell/ResultGridModel.h"
#include "window/FormResize.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCompleter>
#include <QDesktopServices>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStringListModel>
#include <QTableView>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace tambrix::shell {

namespace {

using window::Control;
using window::DesignOf;

// Dispatches that follow one another this closely, with nothing to handle, come from a loop that only
// polls; after this many in a row, each one waits briefly for an event.
constexpr auto kQuickDispatchGap = std::chrono::microseconds(100);
constexpr int kPollingStreak = 200;

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

QFont fontOf(const window::FontDesign& design) {
    QFont font(QString::fromUtf8(design.family));
    font.setPixelSize(design.pixelHeight);
    return font;
}

QRect placeOf(Control control) {
    const window::Place place = DesignOf(control).place;
    return QRect(place.left, place.top, place.width, place.height);
}

window::WindowFrame frameOf(const QRect& rect) {
    return {rect.left(), rect.top(), rect.width(), rect.height()};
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
    : QMainWindow(parent), m_services(services), m_model(services, *this),
      m_gridModel(new ResultGridModel(m_model.grid(), m_model.encoding(), this)),
      m_keyboard(new KeyboardRules(this)) {
    substituteWindowsFonts();
    buildForm();
    buildMenu();
    m_model.showDesignedForm();
    m_wake.setSingleShot(true);
    m_wake.setInterval(1);
    setWindowIcon(ProgramIcon()); // last: the icon is read once the rest has been built
}

MainWindow::~MainWindow() {
    startPendingSecondInstance(); // a window closed before it painted still starts it
    // The grid goes before the QWidget part of the window, which would still hide the view showing it.
    m_gridView->setModel(nullptr);
    delete m_gridModel;
    SetHourglass(false);
}

// --- The form ----------------------------------------------------------------------------------------

void MainWindow::buildForm() {
    setObjectName(window::kFormName);
    setFont(fontOf(window::kFormFont));
    auto* client = new QWidget(this);
    setCentralWidget(client);
    const QFont controls = fontOf(window::kControlFont);

    m_gridView = new QTableView(client);
    m_gridView->setObjectName(DesignOf(Control::Grid).name);
    m_gridView->setGeometry(placeOf(Control::Grid));
    m_gridView->setModel(m_gridModel);
    m_gridView->setFont(fontOf(window::kGridFont));
    m_gridView->setPalette(GridPalette(m_gridView->palette()));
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
    // A click on a column's header sorts by it (the model decides the order); dragging a border still
    // widens the column.
    m_gridView->horizontalHeader()->setSectionsClickable(true);
    connect(m_gridView->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_model.atHandlerEdge([this, column] { m_model.sortByColumn(column); }); });
    m_gridView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_gridView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = m_gridView->indexAt(at);
        if (!index.isValid())
            return;
        m_gridView->selectRow(index.row());
        gridMenu(index.row())->exec(m_gridView->viewport()->mapToGlobal(at));
    });
    connect(m_gridModel, &QAbstractItemModel::modelReset, this,
            [this] { m_gridView->horizontalHeader()->setVisible(m_gridModel->headerIsFixed()); });

    m_pathEdit = new QLineEdit(client);
    m_pathEdit->setObjectName(DesignOf(Control::PathField).name);
    m_pathEdit->setGeometry(placeOf(Control::PathField));
    m_pathEdit->setFont(controls);
    // The field completes from the programs checked last, whatever part of the path is typed.
    m_recent = new QStringListModel(this);
    auto* completer = new QCompleter(m_recent, m_pathEdit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    m_pathEdit->setCompleter(completer);

    const auto button = [&](Control control) {
        auto* made = new QPushButton(client);
        made->setObjectName(DesignOf(control).name);
        made->setGeometry(placeOf(control));
        made->setFont(controls);
        made->setAutoDefault(false);
        connectButton(made, control);
        return made;
    };
    m_browseButton = button(Control::SearchFileButton);
    m_startButton = button(Control::StartButton);
    m_printButton = button(Control::PrintButton);
    m_infoButton = button(Control::InfoButton);

    m_pathLabel = new QLabel(client);
    m_pathLabel->setObjectName(DesignOf(Control::PathLabel).name);
    m_pathLabel->setGeometry(placeOf(Control::PathLabel));
    m_pathLabel->setFont(controls);
    m_pathLabel->setBuddy(m_pathEdit);

    // The tab order of the design: each control is followed by the next one that takes the focus.
    const auto widgetOf = [this](Control control) -> QWidget* {
        switch (control) {
        case Control::Grid:
            return m_gridView;
        case Control::PathField:
            return m_pathEdit;
        case Control::SearchFileButton:
            return m_browseButton;
        case Control::StartButton:
            return m_startButton;
        case Control::PrintButton:
            return m_printButton;
        default:
            return m_infoButton;
        }
    };
    for (std::size_t i = 1; i < window::kTabOrder.size(); ++i)
        QWidget::setTabOrder(widgetOf(window::kTabOrder[i - 1]), widgetOf(window::kTabOrder[i]));

    m_keyboard->guardTextField(m_pathEdit);
    setAcceptDrops(true);
    m_pathEdit->setAcceptDrops(false); // a file dropped on the field goes where one dropped elsewhere goes
}

void MainWindow::buildMenu() {
    QMenuBar* bar = menuBar();
    const auto menu = [bar](Control control) {
        QMenu* made = bar->addMenu(QString());
        made->setObjectName(DesignOf(control).name);
        return made;
    };
    const auto item = [this](QMenu* into, Control control) {
        QAction* action = into->addAction(QString());
        action->setObjectName(DesignOf(control).name);
        // A checkable item inverts its own check mark when triggered; the model's state sets it as well.
        action->setCheckable(DesignOf(control).checkable);
        connectAction(action, control);
        return action;
    };
    m_fileMenu = menu(Control::FileMenu);
    m_browseItem = item(m_fileMenu, Control::BrowseItem);
    m_printItem = item(m_fileMenu, Control::PrintItem);
    m_copyItem = item(m_fileMenu, Control::CopyItem);
    m_fileMenu->addSeparator()->setObjectName(DesignOf(Control::Separator).name);
    m_checkItem = item(m_fileMenu, Control::CheckItem);
    m_exitItem = item(m_fileMenu, Control::ExitItem);

    m_optionMenu = menu(Control::OptionMenu);
    m_extendedSearchItem = item(m_optionMenu, Control::ExtendedSearchItem);
    m_languageItem = item(m_optionMenu, Control::LanguageItem);
    m_endProgramItem = item(m_optionMenu, Control::EndProgramItem);

    m_infoItem = bar->addAction(QString());
    m_infoItem->setObjectName(DesignOf(Control::InfoMenu).name);
    connectAction(m_infoItem, Control::InfoMenu);
    m_keyboard->guardMenuBar(bar);
}

void MainWindow::connectAction(QAction* action, Control control) {
    const window::Command command = DesignOf(control).command;
    connect(action, &QAction::triggered, this, [this, command] { m_model.command(command); });
}

void MainWindow::connectButton(QPushButton* button, Control control) {
    const window::Command command = DesignOf(control).command;
    connect(button, &QPushButton::clicked, this, [this, command] { m_model.command(command); });
}

// --- The state the model tells -----------------------------------------------------------------------

void MainWindow::stateChanged(const window::WindowState& state) {
    if (state.captionsLanguage)
        m_qtTexts.follow(*state.captionsLanguage);
    setWindowTitle(fromUtf8(state.title));
    m_pathLabel->setText(fromUtf8(state[Control::PathLabel].caption));
    // The label keeps its designed place and grows where the face is wider than the designed one.
    const window::Place label = DesignOf(Control::PathLabel).place;
    m_pathLabel->resize(std::max(label.width, m_pathLabel->sizeHint().width()), label.height);
    for (const auto& [control, button] : {std::pair{Control::SearchFileButton, m_browseButton},
                                          {Control::StartButton, m_startButton},
                                          {Control::PrintButton, m_printButton},
                                          {Control::InfoButton, m_infoButton}}) {
        button->setText(fromUtf8(state[control].caption));
        button->setEnabled(state[control].enabled);
    }
    for (const auto& [control, menu] :
         {std::pair{Control::FileMenu, m_fileMenu}, {Control::OptionMenu, m_optionMenu}}) {
        menu->setTitle(fromUtf8(state[control].caption));
        menu->menuAction()->setEnabled(state[control].enabled);
    }
    for (const auto& [control, action] : {std::pair{Control::BrowseItem, m_browseItem},
                                          {Control::PrintItem, m_printItem},
                                          {Control::CopyItem, m_copyItem},
                                          {Control::CheckItem, m_checkItem},
                                          {Control::ExitItem, m_exitItem},
                                          {Control::ExtendedSearchItem, m_extendedSearchItem},
                                          {Control::LanguageItem, m_languageItem},
                                          {Control::InfoMenu, m_infoItem},
                                          {Control::EndProgramItem, m_endProgramItem}}) {
        action->setText(fromUtf8(state[control].caption));
        action->setEnabled(state[control].enabled);
        if (action->isCheckable())
            action->setChecked(state.checked(control));
    }
    QHeaderView* header = m_gridView->horizontalHeader();
    header->setSortIndicatorShown(state.order.column >= 0);
    if (state.order.column >= 0)
        header->setSortIndicator(state.order.column,
                                 state.order.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    setEnabled(state.acceptsInput);
    SetHourglass(state.busy);
    noteRunState(state.run);
}

void MainWindow::gridChanged() {
    m_gridModel->refresh();
}

std::string MainWindow::pathText() {
    return m_pathEdit->text().toStdString();
}

void MainWindow::setPathText(const std::string& text) {
    m_pathEdit->setText(QString::fromStdString(text));
}

void MainWindow::setRecentPrograms(const std::vector<std::string>& programs) {
    QStringList list;
    for (const std::string& program : programs)
        list.push_back(fromUtf8(program));
    m_recent->setStringList(list);
}

// --- Place and size ----------------------------------------------------------------------------------

void MainWindow::placeWindow(const window::WindowPlacement& placement) {
    const window::WindowFrame& frame = placement.frame;
    m_outerBounds = QRect(frame.left, frame.top, frame.width, frame.height);
    m_boundsPending = true;
    move(frame.left, frame.top);
    resize(frame.width, frame.height);
    for (int column = 0; column < ResultGrid::ColumnCount; ++column)
        m_gridView->setColumnWidth(column, placement.columnWidths[column]);
    m_gridView->verticalHeader()->setDefaultSectionSize(placement.rowHeight);
    m_gridView->horizontalHeader()->setFixedHeight(placement.rowHeight + 1);
}

window::WindowPlacement MainWindow::placement() {
    window::WindowPlacement placement;
    // The bounds of the normal window, also while it is minimised or maximised: its outer frame, with the
    // borders the normal window has (a maximised one has fewer or none).
    const bool restored = isMinimized() || isMaximized() || isFullScreen();
    const QRect inner = restored && normalGeometry().isValid() ? normalGeometry() : geometry();
    const QMargins frame = restored && !m_normalFrame.isNull() ? m_normalFrame : frameMargins();
    placement.frame = frameOf(inner.marginsAdded(frame));
    for (int column = 0; column < ResultGrid::ColumnCount; ++column)
        placement.columnWidths[column] = m_gridView->columnWidth(column);
    placement.rowHeight = m_gridView->verticalHeader()->defaultSectionSize();
    return placement;
}

window::Desktop MainWindow::desktop() {
    window::Desktop desktop;
    if (screen())
        desktop.logicalDpiY = static_cast<int>(screen()->logicalDotsPerInchY());
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        desktop.screens.push_back(frameOf(primary->geometry()));
        for (const QScreen* other : QGuiApplication::screens()) {
            if (other != primary)
                desktop.screens.push_back(frameOf(other->geometry()));
        }
    }
    return desktop;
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

void MainWindow::fitGridToWindow() {
    const QRect outer = frameGeometry();
    const window::GridSize size = window::FormResizeGridSize(
        outer.width(), outer.height(), centralWidget()->width(), centralWidget()->height());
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

// --- Dialogs -----------------------------------------------------------------------------------------

void MainWindow::showMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
    ShowMessageText(this, text, caption, icon);
}

bool MainWindow::askOkCancel(const std::string& caption, const std::string& text) {
    return AskOkCancel(caption, text);
}

std::optional<std::string> MainWindow::browseForProgram(const std::string& fieldPath) {
    if (const std::optional<QString> chosen = BrowseForProgram(m_services, fromUtf8(fieldPath), this))
        return chosen->toStdString();
    return std::nullopt;
}

void MainWindow::showAbout(Language language) {
    AboutDialog dialog(language, this);
    dialog.exec();
}

void MainWindow::printReport(const window::ReportRequest& request) {
    if (!m_printer)
        m_printer = std::make_unique<qtoutput::DefaultPrinterCanvas>(this);
    PrintReport({request.language, request.grid, request.encoding, request.programPath, this,
                 request.applicationTitle, &m_services, m_printer.get()});
}

std::unique_ptr<QMenu> MainWindow::gridMenu(int viewRow) {
    auto menu = std::make_unique<QMenu>(this);
    const int row = viewRow + m_model.grid().fixedRows();
    const std::string folder = DirectoryPart(m_model.rowPath(row), '/');
    for (const window::RowCommandDesign& item : window::GridMenuItems(m_model.language())) {
        QAction* action = menu->addAction(fromUtf8(item.caption));
        const window::RowCommand command = item.command;
        switch (command) {
        case window::RowCommand::CopyRow:
            action->setObjectName("CopyRow");
            break;
        case window::RowCommand::CopyPath:
            action->setObjectName("CopyPath");
            break;
        case window::RowCommand::OpenFolder:
            action->setObjectName("OpenFolder");
            action->setEnabled(!folder.empty() && QFileInfo(fromUtf8(folder)).isDir());
            break;
        }
        connect(action, &QAction::triggered, this,
                [this, command, row] { m_model.rowCommand(command, row); });
    }
    return menu;
}

void MainWindow::openFolder(const std::string& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(fromUtf8(folder)));
}

namespace {

// The local file of a drag: its first URL's, when that is a local file.
QString droppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().isEmpty() || !data->urls().front().isLocalFile())
        return {};
    return data->urls().front().toLocalFile();
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedFile(event->mimeData()).isEmpty() && m_model.state()[Control::SearchFileButton].enabled)
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (m_model.fileDropped(droppedFile(event->mimeData()).toStdString()))
        event->acceptProposedAction();
}

void MainWindow::setClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

// --- The window and the program ----------------------------------------------------------------------

void MainWindow::bringToFront() {
    activateWindow();
    raise();
}

void MainWindow::closeWindow() {
    close();
}

void MainWindow::closeWindowSoon() {
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void MainWindow::startSecondInstance() {
    // Its start (a thread that forks this process) would compete with the building and the first paint
    // of the window, which it has nothing to do with: it follows the first paint.
    if (m_painted)
        m_secondInstance.emplace();
    else
        m_secondInstancePending = true;
}

void MainWindow::startPendingSecondInstance() {
    if (!m_secondInstancePending)
        return;
    m_secondInstancePending = false;
    m_secondInstance.emplace();
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    if (m_painted)
        return;
    m_painted = true;
    // Queued, so that it runs once this paint has reached the screen.
    if (m_secondInstancePending)
        QTimer::singleShot(0, this, [this] { startPendingSecondInstance(); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_model.closeRequested())
        event->accept();
    else
        event->ignore();
}

void MainWindow::endOnSignal() {
    // A handler waiting in a dialog (a message, the extended-search prompt, the file dialog) returns with
    // Cancel once control is back in its loop.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
    m_model.endRequested();
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    m_model.atHandlerEdge([this] { m_model.onDoubleClicked(); });
}

void MainWindow::noteRunState(RunState state) {
    if (state == RunState::Starting && m_shownRun != RunState::Starting) {
        m_pidBeforeStart = m_services.startedProcess().pid;
        m_startNoticed = false;
    }
    m_shownRun = state;
}

void MainWindow::noticeStartedProgram() {
    // The run starts the program minimised unless the extended search is on; on this desktop the window
    // manager is asked to do that once the start has returned the program's process id.
    if (m_startNoticed || !m_model.checkRunning())
        return;
    const int pid = m_services.startedProcess().pid;
    if (pid == 0 || pid == m_pidBeforeStart)
        return;
    m_startNoticed = true;
    if (!m_model.state().extendedSearch)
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
