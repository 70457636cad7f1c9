#include "platform/file_dialog.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>

#include "platform/system_locale.h"

namespace tarvik {

namespace {

// The columns of the dialog's file list after the name, in a locale of the program's choosing:
// Qt's list takes the locale as Qt reads the system's, and the type names in Cyrillic for any
// Serbian locale.
class LocaleColumns : public QIdentityProxyModel {
  public:
    LocaleColumns(QLocale locale, QObject* parent)
        : QIdentityProxyModel(parent),
          locale_(std::move(locale)),
          latin_(locale_.language() == QLocale::Serbian &&
                 locale_.script() == QLocale::LatinScript) {}

    QVariant data(const QModelIndex& index, int role) const override {
        const QVariant shown = QIdentityProxyModel::data(index, role);
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files) {
            return shown;
        }
        const QModelIndex file = mapToSource(index);
        switch (index.column()) {
            case SizeColumn:
                return files->isDir(file) ? shown : locale_.formattedDataSize(files->size(file));
            case TypeColumn:
                return latin_ ? serbianLatin(shown.toString()) : shown;
            case DateColumn:
                return locale_.toString(files->lastModified(file), QLocale::ShortFormat);
            default:
                return shown;
        }
    }

  private:
    // The columns of QFileSystemModel.
    static constexpr int SizeColumn = 1;
    static constexpr int TypeColumn = 2;
    static constexpr int DateColumn = 3;

    QLocale locale_;
    bool latin_;
};

}  // namespace

QString askFileName(QWidget* parent, QFileDialog::AcceptMode mode, const QString& caption,
                    const QString& defaultName, const QString& filter,
                    QFileDialog::Options options) {
    QFileDialog dialog(parent, caption, QString(), filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    dialog.setOptions(options);
    dialog.setProxyModel(new LocaleColumns(systemLocale(), &dialog));
    // The size, type and date columns widen to their texts once a folder has been read.
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* files = dialog.findChild<QFileSystemModel*>();
    if (list && files) {
        QObject::connect(files, &QFileSystemModel::directoryLoaded, list, [list] {
            const QAbstractItemView* items = list;
            for (int col = 1; col < list->header()->count(); ++col) {
                const int needed = items->sizeHintForColumn(col);
                if (list->columnWidth(col) < needed) {
                    list->setColumnWidth(col, needed);
                }
            }
        });
    }
    if (!defaultName.isEmpty()) {
        dialog.selectFile(defaultName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace tarvik
