// The folder chooser of the target page: TBrowseFolderDialog runs the form
// TFormBrowseFolder, a folder tree (TShellTreeViewEx) with "New folder", "OK"
// and "Cancel", and remembers the folder chosen last.
#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <QTreeView>

class QFileSystemModel;
class QLineEdit;
class QPushButton;

namespace convqt {

// Where the tree opens for a remembered folder: the folder itself when it
// exists, else its nearest existing parent (the root at the latest); the
// home folder when nothing is remembered.
QString StartFolder(const QString& remembered);

// Whether name can be given to a new folder inside folder: not empty, not
// "." or "..", no "/", and not taken by anything there.
bool IsFreeFolderName(const QString& folder, const QString& name);

// A tree of the file system's folders (files are not shown). Names are not
// edited in the tree: a new folder is named before it is made.
class TShellTreeViewEx : public QTreeView {
  Q_OBJECT
public:
  explicit TShellTreeViewEx(QWidget* parent = nullptr);

  // The folder of the selected entry; empty when nothing is selected.
  QString SelectedFolder() const;
  // Opens the tree down to folder and selects it; false when it is not in
  // the tree.
  bool SelectFolder(const QString& folder);
  // Makes the folder name under the selected one and selects it; false when
  // nothing is selected or it cannot be made.
  bool CreateFolderUnderSelected(const QString& name);

signals:
  void SelectionChanged();

private:
  QFileSystemModel* model_;
};

// Asks the name of a new folder. Object names: "EditFolderName", "ButtonOK"
// (enabled only for a free name), "ButtonCancel".
class TFormNewFolder : public QDialog {
  Q_OBJECT
public:
  TFormNewFolder(const QString& parentFolder, QWidget* parent = nullptr);
  QString FolderName() const;

private:
  QString parentFolder_;
  QLineEdit* edit_;
};

// The form the dialog shows. Object names: "ShellTreeView",
// "ButtonNewFolder", "ButtonOK", "ButtonCancel".
class TFormBrowseFolder : public QDialog {
  Q_OBJECT
public:
  TFormBrowseFolder(const QString& title, const QString& startFolder, QWidget* parent = nullptr);

  QString SelectedFolder() const { return tree_->SelectedFolder(); }

private:
  void UpdateButtons();
  void ButtonNewFolderClick();

  TShellTreeViewEx* tree_;
  QPushButton* buttonNewFolder_;
  QPushButton* buttonOK_;
};

class TBrowseFolderDialog : public QObject {
  Q_OBJECT
public:
  explicit TBrowseFolderDialog(QObject* parent = nullptr);

  void SetTitle(const QString& title) { title_ = title; }
  const QString& Title() const { return title_; }
  // The folder chosen last, where the next Execute starts.
  const QString& Folder() const { return folder_; }
  void SetFolder(const QString& folder) { folder_ = folder; }

  // Shows the form modal to parentWindow; true when the user pressed OK on an
  // existing folder, which becomes Folder().
  bool Execute(QWidget* parentWindow);

private:
  QString title_;
  QString folder_;
};

}  // namespace convqt
