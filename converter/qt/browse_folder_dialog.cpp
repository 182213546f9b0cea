/*
 * Implements the target page's folder chooser. TBrowseFolderDialog::Execute builds a
 * TFormBrowseFolder that opens at StartFolder of the remembered folder, runs it modally and, on
 * OK, keeps the tree's selected folder for the next call. The tree is a QFileSystemModel view
 * limited to folders. Its SelectionChanged signal drives UpdateButtons, which enables OK and New
 * folder only while the selection is an existing folder. New folder asks for a name through
 * TFormNewFolder, which accepts only names that IsFreeFolderName allows, then makes that folder
 * under the selection and selects it.
 */
#include "browse_folder_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "application.h"
#include "form_font.h"
#include "message_dialog.h"
#include "qt_text.h"
#include "texts.h"

namespace convqt {

namespace {

// The folder dialog's own texts, shared by every program that uses it.
constexpr conv::ConverterText kNewFolderButton{"&New folder", "&Nieuwe map"};
constexpr conv::ConverterText kNewFolderName{"New folder", "Nieuwe map"};
constexpr conv::ConverterText kNewFolderPrompt{"Name of the new folder:", "Naam van de nieuwe map:"};
constexpr conv::ConverterText kNewFolderFailed{"The folder %s could not be made.",
                                               "De map %s kon niet worden gemaakt."};

QString Resolved(const conv::ConverterText& text) { return FromUtf8(conv::ResolveText(text)); }

QString ButtonCaption(conv::MessageButton button) {
  return FromUtf8(conv::MessageButtonCaption(button, GetCurrentLanguage()));
}

// An empty path is refused before QFileInfo is asked, so a tree with nothing selected counts as no
// folder, and OK and New folder stay disabled.
bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// A folder whose path passes through a hidden folder is only in the tree when
// hidden folders are shown.
bool InsideHiddenFolder(const QString& path) {
  // cleanPath first removes "." and ".." components, so "/home/u/../.cache" is judged as
  // "/home/.cache"; any remaining component that starts with a dot marks the path hidden.
  for (const QString& part : QDir::cleanPath(path).split('/', Qt::SkipEmptyParts))
    if (part.startsWith('.')) return true;
  return false;
}

// "New folder", or "New folder (2)", "(3)", ... when that is taken.
QString FreeNewFolderName(const QString& folder) {
  const QString base = Resolved(kNewFolderName);
  QString name = base;
  // With "New folder" and "New folder (2)" already taken in the parent, the loop rejects the base,
  // rejects "(2)" and stops at "New folder (3)".
  for (int n = 2; !IsFreeFolderName(folder, name); ++n) name = QStringLiteral("%1 (%2)").arg(base).arg(n);
  return name;
}

void SetDialogLook(QDialog* dialog, const char* name, const QString& title) {
  dialog->setObjectName(name);
  dialog->setFont(FormFont());
  dialog->setWindowTitle(title);
  // These flags replace the default ones, leaving only a title bar with a close button.
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint);
}

QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

QString StartFolder(const QString& remembered) {
  if (remembered.isEmpty()) return QDir::homePath();
  // Relative paths are resolved against the current directory and normalised, so "/x/a/./b/.."
  // becomes "/x/a/", keeping the trailing separator that the loop deals with.
  std::filesystem::path folder = std::filesystem::absolute(remembered.toStdString()).lexically_normal();
  std::error_code error;
  // The error_code overload keeps a missing or unreadable path from throwing; is_directory is then
  // false and the loop climbs one level.
  while (!std::filesystem::is_directory(folder, error)) {
    // For "/data/old/gone" where only "/data" exists, "gone" is dropped, then "old", and the loop
    // ends at "/data"; if nothing exists it ends at "/".
    if (!folder.has_relative_path()) break;  // the root: nothing left to climb
    // "a/b/" has the empty name after its separator: drop that first.
    folder = folder.has_filename() ? folder.parent_path() : folder.parent_path().parent_path();
  }
  QString start = QString::fromStdString(folder.string());
  // "/x/a/" becomes "/x/a", while the root "/" keeps its single slash.
  if (start.size() > 1 && start.endsWith('/')) start.chop(1);
  return start;
}

bool IsFreeFolderName(const QString& folder, const QString& name) {
  // A NUL is refused too, because a file system path ends at the first NUL; a name of spaces only
  // counts as blank.
  if (name.trimmed().isEmpty() || name == "." || name == ".." || name.contains('/') ||
      name.contains(QChar(0)))
    return false;
  // Only existence is tested, and of any kind of entry, so a file of that name also makes the name
  // taken; whether the parent is writable is found out only by mkdir.
  return !QFileInfo::exists(QDir(folder).filePath(name));
}

TShellTreeViewEx::TShellTreeViewEx(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this)) {
  // Hidden folders are left out here; SelectFolder adds QDir::Hidden when it needs one.
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  model_->setRootPath(QDir::rootPath());
  setModel(model_);
  // Column 0 holds the name; the other columns are hidden, and so is the header, leaving a plain
  // tree.
  for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
  header()->hide();
  setSelectionMode(QAbstractItemView::SingleSelection);
  // With no edit triggers a folder cannot be renamed in place, so names come only through
  // TFormNewFolder.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // currentChanged also fires for keyboard moves and for SelectFolder's setCurrentIndex, so the
  // form re-checks its buttons on each of them.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { emit SelectionChanged(); });
}

QString TShellTreeViewEx::SelectedFolder() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? model_->filePath(current) : QString();
}

bool TShellTreeViewEx::SelectFolder(const QString& folder) {
  // Without this filter a hidden folder would not be in the model and index() would fail; once
  // widened, the filter stays for the tree's lifetime.
  if (InsideHiddenFolder(folder)) model_->setFilter(model_->filter() | QDir::Hidden);
  const QModelIndex index = model_->index(folder);
  // When the model cannot place the path, the tree is left unchanged.
  if (!index.isValid()) return false;
  // Each ancestor is expanded, from the nearest one upward, so the entry is visible before it
  // becomes current and is centred.
  for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) expand(parent);
  setCurrentIndex(index);
  scrollTo(index, QAbstractItemView::PositionAtCenter);
  return true;
}

bool TShellTreeViewEx::CreateFolderUnderSelected(const QString& name) {
  const QString parent = SelectedFolder();
  // mkdir makes one level only and fails on an existing name or an unwritable parent; either
  // failure returns false and leaves the selection alone.
  if (!IsFolder(parent) || !QDir(parent).mkdir(name)) return false;
  return SelectFolder(QDir(parent).filePath(name));
}

TFormNewFolder::TFormNewFolder(const QString& parentFolder, QWidget* parent)
    : QDialog(parent),
      parentFolder_(parentFolder),
      edit_(new QLineEdit(FreeNewFolderName(parentFolder), this)) {
  QString title = Resolved(kNewFolderButton);
  // The button caption doubles as the title once its '&' marks are removed: "&New folder" becomes
  // "New folder".
  SetDialogLook(this, "FormNewFolder", title.remove('&'));
  edit_->setObjectName("EditFolderName");
  // The suggested name is selected, so typing replaces it.
  edit_->selectAll();
  auto* prompt = new QLabel(Resolved(kNewFolderPrompt), this);
  prompt->setBuddy(edit_);
  // textChanged does not fire for the initial text, but OK may start enabled because
  // FreeNewFolderName already produced a free name.
  auto* ok = NamedButton(this, "ButtonOK", ButtonCaption(conv::kButtonOK));
  auto* cancel = NamedButton(this, "ButtonCancel", ButtonCaption(conv::kButtonCancel));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // A name that cannot be made is refused before anything is tried.
  connect(edit_, &QLineEdit::textChanged, this,
          [this, ok](const QString& name) { ok->setEnabled(IsFreeFolderName(parentFolder_, name)); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt);
  layout->addWidget(edit_);
  layout->addLayout(buttons);
  setMinimumWidth(300);
}

QString TFormNewFolder::FolderName() const { return edit_->text(); }

TFormBrowseFolder::TFormBrowseFolder(const QString& title, const QString& startFolder, QWidget* parent)
    : QDialog(parent),
      tree_(new TShellTreeViewEx(this)),
      buttonNewFolder_(NamedButton(this, "ButtonNewFolder", Resolved(kNewFolderButton))),
      buttonOK_(NamedButton(this, "ButtonOK", ButtonCaption(conv::kButtonOK))) {
  SetDialogLook(this, "FormBrowseFolder", title);
  tree_->setObjectName("ShellTreeView");
  auto* buttonCancel = NamedButton(this, "ButtonCancel", ButtonCaption(conv::kButtonCancel));
  buttonOK_->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(buttonNewFolder_);
  buttons->addStretch(1);
  buttons->addWidget(buttonOK_);
  buttons->addWidget(buttonCancel);
  auto* layout = new QVBoxLayout(this);
  // Stretch factor 1 gives the tree all the height that the button row leaves.
  layout->addWidget(tree_, 1);
  layout->addLayout(buttons);
  resize(340, 380);

  connect(tree_, &TShellTreeViewEx::SelectionChanged, this, &TFormBrowseFolder::UpdateButtons);
  // The handler runs through RunHandler, so an exception from the nested dialog or message box
  // does not unwind through Qt's signal code.
  connect(buttonNewFolder_, &QPushButton::clicked, this,
          [this] { RunHandler([this] { ButtonNewFolderClick(); }); });
  connect(buttonOK_, &QPushButton::clicked, this, [this] {
    // The folder may have gone since it was selected.
    if (IsFolder(SelectedFolder())) accept();
    // When the folder has vanished, accept is skipped, and this call then disables OK and New
    // folder.
    UpdateButtons();
  });
  connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The result is ignored: a start folder the tree cannot place leaves nothing selected, and
  // UpdateButtons below then disables OK.
  tree_->SelectFolder(startFolder);
  UpdateButtons();
}

void TFormBrowseFolder::ButtonNewFolderClick() {
  const QString parent = SelectedFolder();
  // The name is proposed and checked against the folder selected now, which is where it will be
  // made.
  TFormNewFolder ask(parent, this);
  if (ask.exec() == QDialog::Accepted && !tree_->CreateFolderUnderSelected(ask.FolderName())) {
    // A folder the user may not write to, most likely.
    const std::string path = ToUtf8(QDir(parent).filePath(ask.FolderName()));
    QtMessagePresenter(this).ShowMessage(conv::Format(conv::ResolveText(kNewFolderFailed), {path}),
                                         conv::MessageType::Error, conv::kButtonOK);
  }
  // Checked again in either case: the selection may now be the new folder, or the parent may have
  // gone meanwhile.
  UpdateButtons();
}

void TFormBrowseFolder::UpdateButtons() {
  const bool folder = IsFolder(SelectedFolder());
  buttonOK_->setEnabled(folder);
  buttonNewFolder_->setEnabled(folder);
}

TBrowseFolderDialog::TBrowseFolderDialog(QObject* parent) : QObject(parent) {
  setObjectName("BrowseFolderDialog");
}

bool TBrowseFolderDialog::Execute(QWidget* parentWindow) {
  // StartFolder turns the remembered folder into one that exists, so a folder deleted since the
  // last run opens at its nearest existing parent.
  TFormBrowseFolder form(title_, StartFolder(folder_), parentWindow);
  CentreOnScreen(&form);
  if (form.exec() != QDialog::Accepted) return false;
  // Folder() changes only on OK, so Cancel keeps the previous start folder.
  folder_ = form.SelectedFolder();
  return true;
}

}  // namespace convqt
