#include "shell/MachineFileDialog.h"

#include "base/Collation.h"
#include "platform/SystemServices.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>

namespace tambrix::shell {

namespace {

// The dialog's labels are those of Qt's own file dialog, so that Qt's translations name them.
QString qtText(const char* text) {
    // The context and the text must match Qt's own source strings, ampersands included, for a
    // translation to be found; otherwise the English text is shown.
    return QCoreApplication::translate("QFileDialog", text);
}

// The two roles may share a number because one is set on items of the list and the other on items
// of the folder box.
constexpr int kIsFolderRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole;

bool hasDrive(const QString& path) {
    return path.size() >= 2 && path[1] == u':' && path[0].isLetter() && path[0].unicode() < 0x80;
}

// The patterns of a filter such as "Programme (*.exe)", matched without letter case as the machine's
// names are; the whole text where it has no parenthesis.
std::vector<QRegularExpression> patternsOf(const QString& filter) {
    // Takes the parentheses at the end of the text: "Programme (*.exe)" gives "*.exe", and several
    // patterns are separated by spaces.
    static const QRegularExpression inParentheses(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = inParentheses.match(filter);
    const QString patterns = match.hasMatch() ? match.captured(1) : filter;
    std::vector<QRegularExpression> expressions;
    for (const QString& pattern : patterns.split(u' ', Qt::SkipEmptyParts))
        expressions.push_back(QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive));
    return expressions;
}

// A wildcard must fit the whole name; with no patterns at all, no name matches.
bool matchesAny(const std::vector<QRegularExpression>& patterns, const QString& name) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const QRegularExpression& pattern) { return pattern.match(name).hasMatch(); });
}

} // namespace

MachineFileDialog::MachineFileDialog(platform::SystemServices& services, const QString& fieldPath,
                                     const QString& fileName, const QStringList& nameFilters, QWidget* parent)
    : QDialog(parent), m_services(services), m_encoding(services.textEncoding()) {
    setWindowTitle(qtText("Open"));
    setSizeGripEnabled(true);
    buildControls(nameFilters);
    buildButtons();
    layOut();
    connectControls();
    if (std::optional<platform::FolderListing> start = startFolder(fieldPath))
        showFolder(std::move(*start));
    showFileName(fileName);
}

void MachineFileDialog::buildControls(const QStringList& nameFilters) {
    m_lookIn = new QComboBox(this);
    m_lookIn->setObjectName("lookInCombo");
    m_lookIn->setMinimumContentsLength(24);
    m_toParent = new QToolButton(this);
    m_toParent->setObjectName("toParentButton");
    m_toParent->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent, nullptr, this));
    m_toParent->setToolTip(qtText("Parent Directory"));
    m_toParent->setAutoRaise(true);
    m_list = new QListWidget(this);
    m_list->setObjectName("listView");
    m_list->setFlow(QListView::TopToBottom);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    m_fileName = new QLineEdit(this);
    m_fileName->setObjectName("fileNameEdit");
    m_fileType = new QComboBox(this);
    m_fileType->setObjectName("fileTypeCombo");
    m_fileType->addItems(nameFilters);

    m_lookInLabel = new QLabel(qtText("Look in:"), this);
    m_lookInLabel->setObjectName("lookInLabel");
    m_lookInLabel->setBuddy(m_lookIn);
    m_fileNameLabel = new QLabel(qtText("File &name:"), this);
    m_fileNameLabel->setObjectName("fileNameLabel");
    m_fileNameLabel->setBuddy(m_fileName);
    m_fileTypeLabel = new QLabel(qtText("Files of type:"), this);
    m_fileTypeLabel->setObjectName("fileTypeLabel");
    m_fileTypeLabel->setBuddy(m_fileType);
}

void MachineFileDialog::buildButtons() {
    // Open is no default button: Enter in the list opens the item there, Enter in the name field its text.
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, Qt::Vertical, this);
    m_buttons->setObjectName("buttonBox");
    m_open = m_buttons->addButton(qtText("&Open"), QDialogButtonBox::ActionRole);
    m_open->setObjectName("openButton");
    for (QAbstractButton* button : m_buttons->buttons())
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setAutoDefault(false);
}

void MachineFileDialog::layOut() {
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_lookInLabel, 0, 0);
    grid->addWidget(m_lookIn, 0, 1);
    grid->addWidget(m_toParent, 0, 2);
    grid->addWidget(m_list, 1, 0, 1, 4);
    grid->addWidget(m_fileNameLabel, 2, 0);
    grid->addWidget(m_fileName, 2, 1, 1, 2);
    grid->addWidget(m_fileTypeLabel, 3, 0);
    grid->addWidget(m_fileType, 3, 1, 1, 2);
    grid->addWidget(m_buttons, 2, 3, 2, 1);
    grid->setColumnStretch(1, 1);
    resize(520, 340);
}

void MachineFileDialog::connectControls() {
    connect(m_lookIn, &QComboBox::activated, this, [this](int index) {
        if (auto found = listing(m_lookIn->itemData(index, kPathRole).toString()))
            showFolder(std::move(*found));
    });
    connect(m_toParent, &QToolButton::clicked, this, [this] {
        if (auto found = listing(folderOf(folder())))
            showFolder(std::move(*found));
    });
    connect(m_list, &QListWidget::itemActivated, this, &MachineFileDialog::onItemActivated);
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item && !item->data(kIsFolderRole).toBool())
            m_fileName->setText(item->text());
    });
    connect(m_fileName, &QLineEdit::returnPressed, this, &MachineFileDialog::onOpen);
    connect(m_open, &QPushButton::clicked, this, &MachineFileDialog::onOpen);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_fileType, &QComboBox::currentIndexChanged, this, [this] { fillList(); });
}

std::optional<platform::FolderListing> MachineFileDialog::startFolder(const QString& fieldPath) const {
    std::optional<platform::FolderListing> start;
    for (QString path = folderOf(fieldPath); !start; path = folderOf(path)) {
        start = listing(path);
        if (path == folderOf(path))
            break;
    }
    if (!start)
        start = listing(QStringLiteral("."));
    return start;
}

void MachineFileDialog::showFileName(const QString& fileName) {
    const auto named = listing(folderOf(fileName));
    const bool inShownFolder = named && named->path == m_listing.path && fileName.contains(u'\\');
    m_fileName->setText(inShownFolder ? nameIn(fileName) : fileName);
    const QList<QListWidgetItem*> same = m_list->findItems(m_fileName->text(), Qt::MatchFixedString);
    if (!same.isEmpty())
        m_list->setCurrentItem(same.constFirst());
    m_fileName->setFocus();
    m_fileName->selectAll();
}

QString MachineFileDialog::text(const std::string& bytes) const {
    return QString::fromStdString(ToUtf8(bytes, m_encoding));
}

std::string MachineFileDialog::bytes(const QString& text) const {
    return FromUtf8(text.toStdString(), m_encoding);
}

// Empty when the services give no listing; onOpen() uses this to tell a folder from a file.
std::optional<platform::FolderListing> MachineFileDialog::listing(const QString& path) const {
    return m_services.listFolder(bytes(path));
}

// "C:a.exe" gives "C:" and "a.exe" gives ".".
QString MachineFileDialog::folderOf(const QString& path) {
    const qsizetype cut = path.lastIndexOf(u'\\');
    if (cut < 0)
        return hasDrive(path) ? path.left(2) : QStringLiteral(".");
    // A root keeps its backslash, since "C:" alone means the current folder of that drive.
    if (cut == 2 && hasDrive(path))
        return path.left(3);
    return cut == 0 ? path.left(1) : path.left(cut);
}

// The counterpart of folderOf(): "C:a.exe" gives "a.exe", and a path that ends in a backslash
// gives an empty name.
QString MachineFileDialog::nameIn(const QString& path) {
    const qsizetype cut = path.lastIndexOf(u'\\');
    if (cut < 0)
        return hasDrive(path) ? path.mid(2) : path;
    return path.mid(cut + 1);
}

QString MachineFileDialog::join(const std::string& folder, const QString& name) const {
    const QString base = text(folder);
    return base.endsWith(u'\\') ? base + name : base + u'\\' + name;
}

// With "C:\Tools" shown, "D:\x.exe" stays as typed, "\x.exe" becomes "C:\x.exe" and "x.exe"
// becomes "C:\Tools\x.exe".
QString MachineFileDialog::fromShownFolder(const QString& name) const {
    if (hasDrive(name))
        return name;
    if (name.startsWith(u'\\'))
        return folder().left(2) + name;
    return join(m_listing.path, name);
}

// m_listing must be replaced before the two fills, which read it.
void MachineFileDialog::showFolder(platform::FolderListing listing) {
    m_listing = std::move(listing);
    // A root such as "C:\" has three characters and no parent to go to.
    m_toParent->setEnabled(m_listing.path.size() > 3);
    fillLookIn();
    fillList();
}

void MachineFileDialog::fillLookIn() {
    // Each drive's root; below the shown folder's drive, each folder down to the shown one, indented.
    m_lookIn->clear();
    const QString shown = folder();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon, nullptr, this);
    for (const char letter : m_services.drives()) {
        const QString root = QString(QChar(letter)) + QStringLiteral(":\\");
        const bool floppy = letter == 'A' || letter == 'B';
        m_lookIn->addItem(
            style()->standardIcon(floppy ? QStyle::SP_DriveFDIcon : QStyle::SP_DriveHDIcon, nullptr, this),
            root, root);
        if (!shown.startsWith(root, Qt::CaseInsensitive))
            continue;
        // For "C:\Tools\Bin" the parts are "Tools" and "Bin": the entries carry the paths
        // "C:\Tools" and "C:\Tools\Bin", indented by 3 and 6 spaces.
        const QStringList parts = shown.mid(3).split(u'\\', Qt::SkipEmptyParts);
        QString path = shown.left(3);
        for (qsizetype depth = 0; depth < parts.size(); ++depth) {
            path = depth == 0 ? path + parts[depth] : path + u'\\' + parts[depth];
            m_lookIn->addItem(folderIcon, QString((depth + 1) * 3, u' ') + parts[depth], path);
        }
        // The entry added last is the shown folder, or the root itself when there are no parts.
        // Setting it from code does not emit activated, so no folder is listed again.
        m_lookIn->setCurrentIndex(m_lookIn->count() - 1);
    }
}

void MachineFileDialog::fillList() {
    m_list->clear();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon, nullptr, this);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon, nullptr, this);
    // Folders come first and pass no filter, so that the user can still walk through them.
    for (const std::string& name : m_listing.folders) {
        auto* item = new QListWidgetItem(folderIcon, text(name), m_list);
        item->setData(kIsFolderRole, true);
    }
    const std::vector<QRegularExpression> patterns = patternsOf(m_fileType->currentText());
    for (const std::string& name : m_listing.files) {
        const QString shown = text(name);
        if (!matchesAny(patterns, shown))
            continue;
        auto* item = new QListWidgetItem(fileIcon, shown, m_list);
        item->setData(kIsFolderRole, false);
    }
}

void MachineFileDialog::onItemActivated(QListWidgetItem* item) {
    if (!item->data(kIsFolderRole).toBool()) {
        take(join(m_listing.path, item->text()));
        return;
    }
    if (auto found = listing(join(m_listing.path, item->text())))
        showFolder(std::move(*found));
}

// The text is tried as a folder first, then as a file in its folder; if neither fits, the dialog
// stays open after the message.
void MachineFileDialog::onOpen() {
    const QString typed = m_fileName->text().trimmed();
    if (typed.isEmpty())
        return;
    const QString path = fromShownFolder(typed);
    if (auto found = listing(path)) {
        showFolder(std::move(*found));
        m_fileName->clear();
        return;
    }
    if (const auto holder = listing(folderOf(path))) {
        const std::string name = bytes(nameIn(path));
        // All files of the folder are compared, including those the type filter hides. The path
        // taken has the listing's spelling, so typing "A.EXE" can return "a.exe".
        for (const std::string& file : holder->files)
            if (NamesEqualIgnoringCase(file, name)) {
                take(join(holder->path, text(file)));
                return;
            }
    }
    QMessageBox::warning(
        this, windowTitle(),
        qtText("%1\nFile not found.\nPlease verify the correct file name was given.").arg(typed));
}

// The path is stored before accept() ends exec(), so the caller can read it straight afterwards.
void MachineFileDialog::take(const QString& path) {
    m_selected = path;
    accept();
}

} // namespace tambrix::shell
