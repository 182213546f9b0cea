#include "browse_folder_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "form_font.h"
#include "message_dialog.h"
#include "qt_text.h"
#include "texts.h"

namespace convqt {

namespace {

// The folder dialog's own caption, shared by every program that uses it.
constexpr conv::ConverterText kNewFolder{"&New folder", "&Nieuwe map"};

QString Resolved(const conv::ConverterText& text) { return FromUtf8(conv::ResolveText(text)); }

QString ButtonCaption(conv::MessageButton button) {
  return FromUtf8(conv::MessageButtonCaption(button, GetCurrentLanguage()));
}

bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// A folder whose path passes through a hidden folder is only in the tree when
// hidden folders are shown.
bool InsideHiddenFolder(const QString& path) {
  for (const QString& part : QDir::cleanPath(path).split('/', Qt::SkipEmptyParts))
    if (part.startsWith('.')) return true;
  return false;
}

}  // namespace

QString StartFolder(const QString& remembered) {
  if (remembered.isEmpty()) return QDir::homePath();
  std::filesystem::path folder = std::filesystem::absolute(remembered.toStdString()).lexically_normal();
  std::error_code error;
  while (!std::filesystem::is_directory(folder, error)) {
    if (!folder.has_relative_path()) break;  // the root: nothing left to climb
    // "a/b/" has the empty name after its separator: drop that first.
    folder = folder.has_filename() ? folder.parent_path() : folder.parent_path().parent_path();
  }
  QString start = QString::fromStdString(folder.string());
  if (start.size() > 1 && start.endsWith('/')) start.chop(1);
  return start;
}

TShellTreeViewEx::TShellTreeViewEx(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this)) {
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  model_->setReadOnly(false);  // new folders are named in place
  model_->setRootPath(QDir::rootPath());
  setModel(model_);
  for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
  header()->hide();
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { emit SelectionChanged(); });
  // A rename takes the entry out and puts it back, which moves the selection
  // to a neighbour; only the current entry is ever renamed here, so it is
  // selected again under its new name.
  connect(model_, &QFileSystemModel::fileRenamed, this,
          [this](const QString& folder, const QString&, const QString& newName) {
            SelectFolder(QDir(folder).filePath(newName));
          });
}

QString TShellTreeViewEx::SelectedFolder() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? model_->filePath(current) : QString();
}

bool TShellTreeViewEx::SelectFolder(const QString& folder) {
  if (InsideHiddenFolder(folder)) model_->setFilter(model_->filter() | QDir::Hidden);
  const QModelIndex index = model_->index(folder);
  if (!index.isValid()) return false;
  for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) expand(parent);
  setCurrentIndex(index);
  scrollTo(index, QAbstractItemView::PositionAtCenter);
  return true;
}

bool TShellTreeViewEx::CreateFolderUnderSelected(const QString& baseName) {
  const QModelIndex parent = currentIndex();
  if (!parent.isValid() || !IsFolder(model_->filePath(parent))) return false;
  const QDir under(model_->filePath(parent));
  QString name = baseName;
  for (int n = 2; under.exists(name); ++n) name = QStringLiteral("%1 (%2)").arg(baseName).arg(n);
  const QModelIndex made = model_->mkdir(parent, name);
  if (!made.isValid()) return false;
  expand(parent);
  setCurrentIndex(made);
  edit(made);
  return true;
}

TFormBrowseFolder::TFormBrowseFolder(const QString& title, const QString& startFolder, QWidget* parent)
    : QDialog(parent),
      tree_(new TShellTreeViewEx(this)),
      buttonNewFolder_(new QPushButton(Resolved(kNewFolder), this)),
      buttonOK_(new QPushButton(ButtonCaption(conv::kButtonOK), this)) {
  setObjectName("FormBrowseFolder");
  setFont(FormFont());
  setWindowTitle(title);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  tree_->setObjectName("ShellTreeView");
  buttonNewFolder_->setObjectName("ButtonNewFolder");
  buttonOK_->setObjectName("ButtonOK");
  auto* buttonCancel = new QPushButton(ButtonCaption(conv::kButtonCancel), this);
  buttonCancel->setObjectName("ButtonCancel");
  buttonOK_->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(buttonNewFolder_);
  buttons->addStretch(1);
  buttons->addWidget(buttonOK_);
  buttons->addWidget(buttonCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tree_, 1);
  layout->addLayout(buttons);
  resize(340, 380);

  connect(tree_, &TShellTreeViewEx::SelectionChanged, this, &TFormBrowseFolder::UpdateButtons);
  connect(buttonNewFolder_, &QPushButton::clicked, this, [this] {
    QString name = Resolved(kNewFolder);
    name.remove('&');
    tree_->CreateFolderUnderSelected(name);
  });
  connect(buttonOK_, &QPushButton::clicked, this, [this] {
    // The folder may have gone since it was selected.
    if (IsFolder(SelectedFolder())) accept();
    UpdateButtons();
  });
  connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);

  tree_->SelectFolder(startFolder);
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
  TFormBrowseFolder form(title_, StartFolder(folder_), parentWindow);
  CentreOnScreen(&form);
  if (form.exec() != QDialog::Accepted) return false;
  folder_ = form.SelectedFolder();
  return true;
}

}  // namespace convqt
