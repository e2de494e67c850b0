#include "planner/blockplan.h"

#include "ui_blockplan.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QToolTip>
#include <QUndoStack>
#include <QHelpEvent>
#include <algorithm>
#include <climits>
#include <functional>

#include "planner/address_map.h"
#include "planner/ascii_text.h"
#include "planner/error_label.h"
#include "planner/host_list_model.h"
#include "planner/input_history.h"
#include "planner/taken_list_model.h"
#include "planner/list_edit_view.h"
#include "maskcraft/plan_input.h"
#include "maskcraft/text.h"
#include "common/menus.h"
#include "common/named_combo_box.h"
#include "output/output_job.h"
#include "common/output_label.h"
#include "platform/failure_notice.h"
#include "planner/plan_scroll.h"
#include "planner/recent_files.h"
#include "output/print_preview.h"
#include "output/print_document.h"
#include "output/saving.h"
#include "planner/subnet_table_model.h"
#include "common/text_conversion.h"
#include "planner/unbound_keys.h"

namespace maskcraft {
namespace {

constexpr int kCopyRowLimit = 1'000'000;
constexpr int kLeastTableRows = 10;
constexpr int kNameColumnCharacters = 32;
constexpr int kRecentPlans = 5;

QString PlanFilter() { return QObject::tr("Maskcraft plans (*.%1)").arg(QLatin1String(kPlanFileExtension)); }

QLabel* CaptionOf(const OutputLabel* figure) {
    return figure->parentWidget()->findChild<QLabel*>(figure->objectName() + QLatin1String("Caption"));
}

// A figure's caption says what it means for the plan shown; screen readers
// name the figure by it.
void SetCaption(OutputLabel* figure, const QString& caption) {
    CaptionOf(figure)->setText(caption);
    figure->setAccessibleName(QString(caption).remove(QLatin1Char(':')));
}

// A cell too narrow for its text shows it whole as its tooltip.
class ElidedTipDelegate : public AsciiTextDelegate {
public:
    using AsciiTextDelegate::AsciiTextDelegate;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip && !index.data(Qt::ToolTipRole).isValid()) {
            const QString text = index.data().toString();
            if (!text.isEmpty() && sizeHint(option, index).width() > option.rect.width()) {
                QToolTip::showText(event->globalPos(), text, view, option.rect);
                return true;
            }
        }
        return AsciiTextDelegate::helpEvent(event, view, option, index);
    }
};

// A list's look: fixed rows, no edit on a mere change of the current cell
// (the arrow keys must move between cells); Tab moves as ListEditView says.
void SetUpList(QTableView* list, QAbstractItemModel* model, int leastRows) {
    list->setModel(model);
    list->horizontalHeader()->setStretchLastSection(true);
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    list->setTabKeyNavigation(false);
    // Never below the view's own least size, which a short list of rows can be.
    list->setMinimumHeight(
        std::max(list->verticalHeader()->defaultSectionSize() * leastRows, list->minimumSizeHint().height()));
}

}  // namespace

BlockPlan::BlockPlan(QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::BlockPlanForm>()),
      hosts_(new HostListModel(this)),
      taken_(new TakenListModel(this)),
      model_(new SubnetTableModel(this)),
      scrollArea_(new QScrollArea(this)),
      content_(new QWidget),
      recovery_(new PlanRecovery([this] { return typedInputs(); }, this)),
      undo_(new QUndoStack(this)),
      history_(new InputHistory(*undo_, this)) {
    setObjectName(QStringLiteral("BlockPlan"));
    // Before the form: a widget's accessible interface is made once.
    OutputLabel::installAccessibility();
    NameComboBoxesByTheirLabel();
    ui_->setupUi(content_);
    IgnoreUnboundAltKeys(this);
    setProperty("helpTopic", QStringLiteral("classless-plan"));

    ui_->hostsList->setPaste([this](const QString& text) { pasteHosts(text); });
    SetUpList(ui_->hostsList, hosts_, 5);
    ui_->takenList->setPaste([this](const QString& text) { pasteTaken(text); });
    SetUpList(ui_->takenList, taken_, 3);

    for (OutputLabel* figure : {ui_->newPrefix, ui_->mask, ui_->available, ui_->usableHosts, ui_->addressesUsed,
                                ui_->addressesUnused}) {
        SetCaption(figure, CaptionOf(figure)->text());
        figure->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Room for the longest figure there is, the 39 digits of ::/0's
        // addresses, grouped: the planner keeps its size whatever it plans.
        figure->setMinimumWidth(figure->fontMetrics().horizontalAdvance(Grouped(std::string(39, '0'))) +
                                2 * figure->frameWidth() + 2 * figure->margin() + 4);
    }

    QLineEdit* const goToEdit = ui_->goToEdit;
    goToEdit->setMinimumWidth(goToEdit->fontMetrics().horizontalAdvance(QString(20, QLatin1Char('0'))));
    goToEdit->setMaximumWidth(goToEdit->fontMetrics().horizontalAdvance(QString(40, QLatin1Char('0'))));
    connect(goToEdit, &QLineEdit::returnPressed, this, &BlockPlan::goToSubnet);
    // A new attempt takes the last one's complaint away.
    connect(goToEdit, &QLineEdit::textEdited, this, [this] { ui_->goToError->say({}); });

    QTableView* const table = ui_->subnetTable;
    table->setModel(model_);
    table->setItemDelegate(new ElidedTipDelegate(table));
    table->verticalHeader()->hide();
    // Every row the same height: the view then never measures rows, which a
    // table of millions could not afford.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
    // Hex digits are read one by one: no "ff" ligature or kerning in them.
    for (QWidget* addresses : {static_cast<QWidget*>(table), static_cast<QWidget*>(ui_->addressMap)}) {
        QFont unshaped = addresses->font();
        unshaped.setStyleStrategy(QFont::PreferNoShaping);
        addresses->setFont(unshaped);
    }
    // Ten rows at the least, beside a horizontal scroll bar when the columns
    // are wider than the table: on a screen too small for that the whole
    // planner scrolls rather than squeezing the table to nothing.
    table->setMinimumHeight(table->horizontalHeader()->sizeHint().height() +
                            kLeastTableRows * table->verticalHeader()->defaultSectionSize() +
                            table->horizontalScrollBar()->sizeHint().height() + 2 * table->frameWidth());
    table->installEventFilter(this);
    tableScroll_ = new PlanScroll(*table, *ui_->tableScroll, *model_, this);
    connect(tableScroll_, &PlanScroll::moved, this, &BlockPlan::updateMapSelection);
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this, &BlockPlan::updateMapSelection);
    connect(ui_->addressMap, &AddressMap::rowClicked, tableScroll_, &PlanScroll::showRow);

    // Below its least size the planner scrolls; its controls never overlap.
    scrollArea_->setObjectName(QStringLiteral("plannerScroll"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    // Tab goes to its controls, and it scrolls to the one with the focus.
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setWidget(content_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scrollArea_);

    createMenus();
    connect(ui_->blockEdit, &QLineEdit::textChanged, this, &BlockPlan::replan);
    connect(ui_->blockEdit, &QLineEdit::returnPressed, this, &BlockPlan::replan);
    connect(ui_->sizeEdit, &QLineEdit::textChanged, this, &BlockPlan::replan);
    connect(ui_->sizeEdit, &QLineEdit::returnPressed, this, &BlockPlan::replan);
    connect(ui_->planBy, &QComboBox::currentIndexChanged, this, &BlockPlan::replan);
    connect(ui_->subnetZero, &QCheckBox::toggled, this, &BlockPlan::replan);
    connect(ui_->listAll, &QCheckBox::toggled, this, &BlockPlan::replan);
    // A list edit plans once, after the whole edit: a paste or a cleared
    // selection of thousands of rows is one plan.
    connect(hosts_, &EditableListModel::edited, this, &BlockPlan::scheduleReplan);
    connect(taken_, &EditableListModel::edited, this, &BlockPlan::scheduleReplan);
    // Every edit is a step that can be taken back; the plan is unsaved
    // while the steps are not where they were when it was saved.
    undo_->setUndoLimit(static_cast<int>(EditableListModel::kKeptChanges));
    history_->watch(ui_->blockEdit, tr("Typing in Block"));
    history_->watch(ui_->sizeEdit, tr("Typing in Size"));
    history_->watch(ui_->planBy, tr("Plan By"));
    history_->watch(ui_->subnetZero, tr("Subnet Zero"));
    history_->watch(ui_->listAll, tr("List Every Subnet"));
    history_->watch(hosts_, ui_->hostsList, tr("Hosts Edit"));
    history_->watch(taken_, ui_->takenList, tr("Taken Edit"));
    connect(undo_, &QUndoStack::indexChanged, this, &BlockPlan::historyMoved);
    connect(undo_, &QUndoStack::cleanChanged, this, &BlockPlan::historyMoved);
    updateCaption();
    replan();
}

// A cell still open commits its text as it goes, after the planner has.
BlockPlan::~BlockPlan() {
    // Changes the program ends with unasked (a session's end) are kept.
    recovery_->flush();
    disconnect(hosts_, nullptr, this, nullptr);
    disconnect(taken_, nullptr, this, nullptr);
    disconnect(undo_, nullptr, this, nullptr);
    disconnect(hosts_, nullptr, history_, nullptr);
    disconnect(taken_, nullptr, history_, nullptr);
}

void BlockPlan::createMenus() {
    QMenu* filemenu = CreateMenu(this, "filemenu", tr("&File"));
    QAction* open = AddMenuItem(filemenu, "openmenu", tr("&Open Plan..."));
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, &BlockPlan::openPlan);
    // Save Plan writes over the plan's own file, and asks for one only when it has none.
    QAction* savePlan = AddMenuItem(filemenu, "saveplanmenu", tr("Save &Plan"));
    savePlan->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(savePlan, &QAction::triggered, this, [this] { this->savePlan(); });
    QAction* savePlanAs = AddMenuItem(filemenu, "saveplanasmenu", tr("Save Plan A&s..."));
    connect(savePlanAs, &QAction::triggered, this, [this] { this->savePlanAs(); });
    QAction* save = AddMenuItem(filemenu, "savemenu", tr("Save &As..."));
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, &BlockPlan::saveAs);
    AddSeparator(filemenu, "sep2");
    // "&Print" would share its key with "Save &Plan" in this menu.
    QAction* print = AddMenuItem(filemenu, "printmenu", tr("P&rint..."));
    connect(print, &QAction::triggered, this, &BlockPlan::print);
    QAction* preview = AddMenuItem(filemenu, "previewmenu", tr("Print Pre&view..."));
    connect(preview, &QAction::triggered, this, &BlockPlan::printPreview);
    planActions_ = {savePlan, savePlanAs, save, print, preview};
    recentPlans_ = new RecentFiles(filemenu, QStringLiteral("recentPlans"), kRecentPlans, this);
    connect(recentPlans_, &RecentFiles::chosen, this, &BlockPlan::openPlanFile);
    AddSeparator(filemenu, "sep1");
    connect(AddMenuItem(filemenu, "exitmenu", tr("E&xit")), &QAction::triggered, this, &BlockPlan::exitRequested);

    QMenu* editmenu = CreateMenu(this, "editmenu", tr("&Edit"));
    QAction* undo = undo_->createUndoAction(editmenu, tr("&Undo"));
    undo->setObjectName(QStringLiteral("undomenu"));
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    QAction* redo = undo_->createRedoAction(editmenu, tr("&Redo"));
    redo->setObjectName(QStringLiteral("redomenu"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    editmenu->addActions({undo, redo});
    AddSeparator(editmenu, "sep3");
    QAction* copy = AddMenuItem(editmenu, "copymenu", tr("&Copy"));
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, &BlockPlan::copy);
    QAction* copyMap = AddMenuItem(editmenu, "copymapmenu", tr("Copy &Map"));
    connect(copyMap, &QAction::triggered, this, &BlockPlan::copyMap);
    planActions_.append(copyMap);

    QMenu* viewmenu = CreateMenu(this, "viewmenu", tr("&View"));
    connect(AddMenuItem(viewmenu, "netmenu", tr("&Network Details")), &QAction::triggered, this,
            &BlockPlan::networkDetailsRequested);
    AddMenuItem(viewmenu, "planmenu", tr("&Classless Plan"))->setEnabled(false);

    QMenu* helpmenu = CreateHelpMenu(this, "helpabout", tr("&About"));

    // The keys work while the window has the focus, in the frame or not;
    // in the table, Ctrl+C copies the table, elsewhere the field's text.
    for (QAction* action : {open, savePlan, save, undo, redo}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ui_->subnetTable->addAction(copy);
    auto* goTo = new QAction(this);
    goTo->setObjectName(QStringLiteral("goToAction"));
    goTo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    goTo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(goTo, &QAction::triggered, this, [this] {
        ui_->goToEdit->setFocus(Qt::ShortcutFocusReason);
        ui_->goToEdit->selectAll();
    });
    addAction(goTo);
    menus_ = {filemenu, editmenu, viewmenu, helpmenu};
}

BlockPlan::PlanBy BlockPlan::mode() const { return static_cast<PlanBy>(ui_->planBy->currentIndex()); }

void BlockPlan::replan() {
    const PlanBy by = mode();
    ui_->sizeLabel->setText(by == PlanBy::Prefix ? tr("New &prefix:") : by == PlanBy::Count ? tr("&Subnets:") : tr("Hos&ts:"));
    ui_->sizeLabel->setBuddy(by == PlanBy::Hosts ? static_cast<QWidget*>(ui_->hostsList) : ui_->sizeEdit);
    ui_->sizeEdit->setAccessibleName(by == PlanBy::Prefix ? tr("New prefix") : tr("Number of subnets"));
    ui_->sizeEdit->setVisible(by != PlanBy::Hosts);
    ui_->hostsList->setVisible(by == PlanBy::Hosts);
    ui_->listAll->setEnabled(by == PlanBy::Count);

    QString blockError, sizeError, hostsError, takenError;
    std::shared_ptr<const PlanListing> listing;
    const QString blockText = ui_->blockEdit->text().trimmed();
    const auto block = ParseBlock(ToStd(blockText));
    ui_->subnetZero->setEnabled(by != PlanBy::Hosts);
    const TakenListModel::Taken& taken = taken_->taken();
    if (taken.list != takenFrom_) {
        // Merged once per edit of the list, not at every key typed in the block.
        takenSpace_ = taken.list->empty() ? nullptr : std::make_shared<const TakenSpace>(TakenSpace::Of(*taken.list));
        takenFrom_ = taken.list;
    }
    if (taken.problemRow >= 0) {
        takenError = tr("Row %1: ").arg(taken.problemRow + 1) + taken.problem;
    } else if (block && takenSpace_ && !takenSpace_->Inside(*block)) {
        // Only once some block lies outside: the row that holds the first.
        for (std::size_t i = 0; i < taken.list->size() && takenError.isEmpty(); ++i)
            if (auto outside = TakenOutside(*block, (*taken.list)[i]))
                takenError = tr("Row %1: ").arg(i + 1) + FromStd(*outside);
    }
    if (blockText.isEmpty()) {
        blockError = tr("Type a block such as 10.5.0.0/16, 172.16.0.0 or 2001:db8::/32.");
    } else if (!block) {
        blockError = FromStd(block.Error());
    } else {
        PlanRequest request;
        request.Block = *block;
        request.By = by;
        request.Taken = takenError.isEmpty() ? takenSpace_ : nullptr;
        if (by == PlanBy::Hosts) {
            const HostListModel::Requests& requests = hosts_->requests();
            if (requests.problemRow >= 0) hostsError = tr("Row %1: ").arg(requests.problemRow + 1) + requests.problem;
            else if (requests.list->empty())
                hostsError = tr("Type the hosts each subnet needs, one row a subnet, or paste a column of numbers.");
            request.Requests = requests.list;
        } else {
            const QString size = ui_->sizeEdit->text().trimmed();
            const auto read = by == PlanBy::Prefix ? ReadSplitPrefix(ToStd(size)) : ReadSplitCount(ToStd(size));
            if (size.isEmpty())
                sizeError = by == PlanBy::Prefix ? tr("Type the new prefix length, such as /30.")
                                                 : tr("Type the number of subnets wanted, such as 6.");
            else if (!read) sizeError = FromStd(read.Error());
            else {
                request.Count = read->Count;
                request.Prefix = read->Prefix;
                request.SizeText = ToStd(size);
            }
            request.Options = {!ui_->subnetZero->isChecked(), ui_->listAll->isChecked() && by == PlanBy::Count};
        }
        // A split says what is wrong with its size even while the taken list is wrong.
        const bool plannable = sizeError.isEmpty() && hostsError.isEmpty() && (by != PlanBy::Hosts || takenError.isEmpty());
        if (plannable) {
            // The requests are put in order once per edit of the list, not at every key typed in the block.
            auto plan = Plan(request, &arrangement_);
            if (!plan) (plan.Error().Input == PlanInput::Size ? sizeError : hostsError) = FromStd(plan.Error().Why);
            else if (takenError.isEmpty()) listing = std::make_shared<PlanListing>(std::move(*plan));
        }
    }
    // The room for the errors of the way of planning not shown goes with its field.
    ui_->sizeError->keepRoom(by != PlanBy::Hosts);
    ui_->hostsError->keepRoom(by == PlanBy::Hosts);
    ui_->blockError->say(blockError);
    ui_->sizeError->say(by == PlanBy::Hosts ? QString() : sizeError);
    ui_->hostsError->say(by == PlanBy::Hosts ? hostsError : QString());
    ui_->takenError->say(takenError);
    if (listing) {
        showPlan(std::move(listing));
    } else {
        model_->setStale(true);
        ui_->addressMap->setStale(true);
    }
    // A greyed plan is not what the inputs say: it is neither saved nor
    // printed, and the text under the field says why.
    const bool planned = !model_->listing().Empty() && !model_->stale();
    for (QAction* action : planActions_) action->setEnabled(planned);
    emit this->planned();
}

void BlockPlan::showPlan(std::shared_ptr<const PlanListing> listing) {
    const PlanListing::Figures figures = listing->Summary();
    const bool ipv6 = listing->Ipv6(), vlsm = listing->Vlsm(), hasTaken = listing->HasTaken();
    // A VLSM plan has no new prefix nor subnets to spare: its prefixes, and the subnets it made.
    const bool prefixRange = figures.NewPrefix.find(" to ") != std::string::npos;
    SetCaption(ui_->newPrefix, !vlsm ? tr("New prefix:") : prefixRange ? tr("Prefixes:") : tr("Prefix:"));
    SetCaption(ui_->available, vlsm ? tr("Subnets planned:") : tr("Subnets available:"));
    ui_->newPrefix->setValue(FromStd(figures.NewPrefix));
    ui_->mask->setValue(figures.Mask.empty() ? tr("none (IPv6)") : FromStd(figures.Mask));
    ui_->available->setValue(Grouped(figures.Available));
    ui_->usableHosts->setValue(Grouped(figures.UsableHosts));
    ui_->addressesUsed->setValue(Grouped(figures.AddressesUsed));
    ui_->addressesUnused->setValue(Grouped(figures.AddressesUnused));
    const UInt128 rows = listing->RowCount();
    ui_->addressMap->setListing(listing);
    ui_->addressMap->setStale(false);
    model_->setListing(std::move(listing));
    ui_->subnetTable->setColumnHidden(PlanListing::NameColumn, !vlsm);
    ui_->subnetTable->setColumnHidden(PlanListing::MaskColumn, ipv6);
    ui_->subnetTable->setColumnHidden(PlanListing::BroadcastColumn, ipv6);
    ui_->subnetTable->setColumnHidden(PlanListing::StatusColumn, !hasTaken);
    const QString count = Grouped(rows);
    ui_->subnetCount->setText(!vlsm      ? tr("%1 subnets").arg(count)
                          : hasTaken ? tr("%1 rows: the subnets and taken blocks, then the unused blocks").arg(count)
                                     : tr("%1 rows: the subnets, then the unused blocks").arg(count));
    tableScroll_->fitWindow();
    fitColumns();
}

// Once a plan: every cell it can show fits, wherever the window is; a name
// stops at a width and shows whole in its tooltip.
void BlockPlan::fitColumns() {
    QVector<ColumnFit::Widest> widest = model_->widestCells();
    if (widest.size() > PlanListing::NameColumn)
        widest[PlanListing::NameColumn].most = ui_->subnetTable->fontMetrics().averageCharWidth() * kNameColumnCharacters;
    columnFit_.fit(*ui_->subnetTable, widest);
}

// After a paste the row after it is current, as in a spreadsheet, so that
// typing goes on there.
void BlockPlan::pasteHosts(const QString& text) {
    const int after = hosts_->paste(qMax(0, ui_->hostsList->currentIndex().row()), SplitRequestLines(ToStd(text)));
    ui_->hostsList->setCurrentIndex(hosts_->index(std::min(after, hosts_->rowCount() - 1), HostListModel::NameColumn));
}

void BlockPlan::pasteTaken(const QString& text) {
    const int after = taken_->pasteLines(qMax(0, ui_->takenList->currentIndex().row()), text);
    ui_->takenList->setCurrentIndex(taken_->index(std::min(after, taken_->rowCount() - 1), 0));
}

void BlockPlan::scheduleReplan() {
    if (replanPending_) return;
    replanPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            replanPending_ = false;
            replan();
        },
        Qt::QueuedConnection);
}

void BlockPlan::updateMapSelection() {
    const QModelIndex current = ui_->subnetTable->currentIndex();
    if (!current.isValid()) return ui_->addressMap->setSelectedRow(std::nullopt);
    ui_->addressMap->setSelectedRow(model_->planRow(current.row()));
}

// The row the field names is shown and selected, ready to copy; what was
// typed stays for another try.
void BlockPlan::goToSubnet() {
    const auto row = model_->listing().FindRow(ToStd(ui_->goToEdit->text()));
    if (!row) {
        ui_->goToError->say(FromStd(row.Error()));
        return;
    }
    ui_->goToError->say({});
    tableScroll_->showRow(*row);
    ui_->subnetTable->selectionModel()->select(ui_->subnetTable->currentIndex(),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui_->subnetTable->setFocus(Qt::OtherFocusReason);
}

bool BlockPlan::eventFilter(QObject* watched, QEvent* event) {
    // The view's own Ctrl+C copies only the current cell.
    if (watched == ui_->subnetTable && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copy();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString BlockPlan::selectionText() const {
    const QItemSelection selection = ui_->subnetTable->selectionModel()->selection();
    if (selection.isEmpty()) return {};
    int top = INT_MAX, bottom = -1;
    QList<int> columns;
    for (const QItemSelectionRange& range : selection) {
        top = qMin(top, range.top());
        bottom = qMax(bottom, range.bottom());
        for (int c = range.left(); c <= range.right(); ++c)
            if (!columns.contains(c) && !ui_->subnetTable->isColumnHidden(c)) columns << c;
    }
    std::sort(columns.begin(), columns.end());
    bottom = qMin(bottom, top + kCopyRowLimit - 1);
    QString text;
    for (int row = top; row <= bottom; ++row) {
        QStringList cells;
        bool any = false;
        for (int column : columns) {
            const bool selected = ui_->subnetTable->selectionModel()->isSelected(model_->index(row, column));
            any = any || selected;
            cells << (selected ? model_->data(model_->index(row, column)).toString() : QString());
        }
        if (any) text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

void BlockPlan::copy() {
    const QString text = selectionText();
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void BlockPlan::copyMap() {
    if (model_->listing().Empty()) return;
    const AddressMapPicture& picture = ui_->addressMap->picture();
    QApplication::clipboard()->setImage(
        picture.image(QSize(kMapImageWidth, kMapImageHeight), AddressMapPicture::paperPalette(), font()));
}

const AddressMap& BlockPlan::map() const { return *ui_->addressMap; }

DocumentContent BlockPlan::content() const { return PlanContent(model_->sharedListing()); }

QSize BlockPlan::sizeHint() const {
    QSize content = content_->sizeHint().expandedTo(content_->minimumSizeHint());
    // Room for the list of hosts whichever way of planning shows now, so
    // that choosing hosts per subnet later does not make the planner scroll.
    if (ui_->hostsList->isHidden()) content.rheight() += ui_->hostsList->minimumHeight() + content_->layout()->spacing();
    return content + QSize(2 * scrollArea_->frameWidth(), 2 * scrollArea_->frameWidth());
}

bool BlockPlan::scrolls() const {
    return scrollArea_->verticalScrollBar()->isVisible() || scrollArea_->horizontalScrollBar()->isVisible();
}

std::optional<PlanInputs> BlockPlan::inputs() const {
    if (model_->listing().Empty() || model_->stale()) return std::nullopt;
    PlanInputs inputs;
    inputs.Block = ToStd(ui_->blockEdit->text().trimmed());
    inputs.By = mode();
    const QString size = ui_->sizeEdit->text().trimmed();
    if (const auto number = ReadWholeNumber(ToStd(size.startsWith(QLatin1Char('/')) ? size.mid(1) : size))) {
        if (inputs.By == PlanBy::Count) inputs.Count = number->Value;
        if (inputs.By == PlanBy::Prefix) inputs.Prefix = static_cast<int>(number->Value.Low());
    }
    if (inputs.By == PlanBy::Hosts) inputs.Requests = *hosts_->requests().list;
    inputs.Taken = *taken_->taken().typed;
    inputs.SubnetZero = ui_->subnetZero->isChecked();
    inputs.ListAll = ui_->listAll->isChecked();
    return inputs;
}

void BlockPlan::setInputs(const PlanInputs& inputs, const QString& path) {
    history_->reload([&] {
        loading_ = true;
        ui_->blockEdit->setText(FromStd(inputs.Block));
        ui_->planBy->setCurrentIndex(static_cast<int>(inputs.By));
        ui_->sizeEdit->setText(inputs.By == PlanBy::Prefix  ? QStringLiteral("/%1").arg(inputs.Prefix)
                               : inputs.By == PlanBy::Count ? FromStd(inputs.Count.ToDecimal())
                                                            : QString());
        ui_->subnetZero->setChecked(inputs.SubnetZero);
        ui_->listAll->setChecked(inputs.ListAll);
        hosts_->setRequests(inputs.By == PlanBy::Hosts ? inputs.Requests : std::vector<HostRequest>{});
        taken_->setBlocks(inputs.Taken);
        loading_ = false;
    });
    planPath_ = path;
    historyMoved();
    updateCaption();
    replan();
}

void BlockPlan::historyMoved() {
    setWindowModified(!undo_->isClean());
    if (undo_->isClean()) recovery_->settled();
    else recovery_->changed();
}

TypedInputs BlockPlan::typedInputs() const {
    TypedInputs typed;
    typed.Path = ToStd(planPath_);
    typed.Block = ToStd(ui_->blockEdit->text());
    typed.By = mode();
    typed.Size = ToStd(ui_->sizeEdit->text());
    for (const QStringList& row : hosts_->cells()) typed.Hosts.emplace_back(ToStd(row.value(0)), ToStd(row.value(1)));
    for (const QStringList& row : taken_->cells()) typed.Taken.push_back(ToStd(row.value(0)));
    typed.SubnetZero = ui_->subnetZero->isChecked();
    typed.ListAll = ui_->listAll->isChecked();
    return typed;
}

void BlockPlan::restore(const LeftOverPlan& plan) {
    const TypedInputs& typed = plan.inputs;
    history_->reload([&] {
        loading_ = true;
        ui_->blockEdit->setText(FromStd(typed.Block));
        ui_->planBy->setCurrentIndex(static_cast<int>(typed.By));
        ui_->sizeEdit->setText(FromStd(typed.Size));
        ui_->subnetZero->setChecked(typed.SubnetZero);
        ui_->listAll->setChecked(typed.ListAll);
        std::vector<QStringList> hosts, taken;
        for (const auto& [name, count] : typed.Hosts) hosts.push_back({FromStd(name), FromStd(count)});
        for (const std::string& block : typed.Taken) taken.push_back({FromStd(block)});
        hosts_->setCells(hosts);
        taken_->setCells(taken);
        loading_ = false;
    });
    planPath_ = FromStd(typed.Path);
    // Still not saved: the file it was kept in goes on keeping it.
    recovery_->adopt(plan);
    undo_->resetClean();
    updateCaption();
    replan();
}

void BlockPlan::updateCaption() {
    setWindowTitle(planPath_.isEmpty() ? tr("Classless Plan[*]")
                                       : tr("%1[*] - Classless Plan").arg(QFileInfo(planPath_).fileName()));
}

void BlockPlan::whenSaved(std::function<void()> proceed) {
    if (!isWindowModified()) {
        proceed();
        return;
    }
    const bool savable = inputs().has_value();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Maskcraft"),
                    savable ? tr("The plan has changes that are not saved. Save them?")
                            : tr("The plan has changes that are not saved, and its inputs make no plan yet, so they "
                                 "cannot be saved. Cancel to go back and correct them, or discard them."),
                    (savable ? QMessageBox::Save : QMessageBox::NoButton) | QMessageBox::Discard | QMessageBox::Cancel,
                    this);
    box.setObjectName(QStringLiteral("unsavedPlan"));
    // The style's own texts have no access keys.
    if (savable) box.button(QMessageBox::Save)->setText(tr("&Save"));
    box.button(QMessageBox::Discard)->setText(tr("&Discard"));
    box.button(QMessageBox::Cancel)->setText(tr("&Cancel"));
    box.setDefaultButton(savable ? QMessageBox::Save : QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        savePlan([proceed = std::move(proceed)](bool saved) {
            if (saved) proceed();
        });
        return;
    case QMessageBox::Discard:
        recovery_->settled();
        proceed();
        return;
    default: return;
    }
}

void BlockPlan::openPlan() {
    const QString start = planPath_.isEmpty() ? QDir::homePath() : QFileInfo(planPath_).absolutePath();
    QFileDialog dialog(this, tr("Open Plan"), start, PlanFilter());
    dialog.setObjectName(QStringLiteral("openPlanDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    openPlanFile(dialog.selectedFiles().first());
}

std::optional<PlanInputs> BlockPlan::Plannable(std::string_view text, QString* why) {
    auto inputs = ReadPlanFile(text);
    if (!inputs) {
        *why = FromStd(inputs.Error());
        return std::nullopt;
    }
    if (auto plan = PlanFromInputs(*inputs); !plan) {
        *why = FromStd(plan.Error());
        return std::nullopt;
    }
    return std::move(*inputs);
}

void BlockPlan::openPlanFile(const QString& path) {
    if (path.isEmpty()) return;
    whenSaved([this, path] { readPlanFile(path); });
}

void BlockPlan::readPlanFile(const QString& path) {
    // Read and checked off the window's thread: a plan file may hold thousands of requests.
    auto read = std::make_shared<std::optional<PlanInputs>>();
    StartJob(
        this, {tr("Opening %1").arg(QFileInfo(path).fileName()), tr("bytes")},
        [path, read](JobControl& control) {
            std::string bytes;
            const JobResult result = ReadBytes(path, &bytes, control);
            if (result.state != JobResult::State::Done) return result;
            QString why;
            auto inputs = Plannable(bytes, &why);
            if (!inputs) return JobResult::Failure(why);
            *read = std::move(*inputs);
            return JobResult{};
        },
        [this, path, read](const JobResult& result) {
            if (result.state == JobResult::State::Failed) {
                ShowFailureNotice(QStringLiteral("openNotice"), QStringLiteral("Maskcraft"),
                                  tr("%1 could not be opened: %2").arg(QDir::toNativeSeparators(path), result.error));
                return;
            }
            if (!*read) return;
            setInputs(**read, QFileInfo(path).absoluteFilePath());
            recentPlans_->add(path);
            emit planFileUsed(path);
        });
}

void BlockPlan::savePlan(std::function<void(bool)> saved) {
    if (planPath_.isEmpty()) savePlanAs(std::move(saved));
    else savePlanTo(planPath_, std::move(saved));
}

void BlockPlan::savePlanAs(std::function<void(bool)> saved) {
    const QString start = planPath_.isEmpty()
                              ? QDir::home().filePath(tr("plan") + QLatin1Char('.') + QLatin1String(kPlanFileExtension))
                              : planPath_;
    QFileDialog dialog(this, planPath_.isEmpty() ? tr("Save Plan") : tr("Save Plan As"), start, PlanFilter());
    dialog.setObjectName(QStringLiteral("savePlanDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QLatin1String(kPlanFileExtension));
    if (!inputs() || dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        if (saved) saved(false);
        return;
    }
    savePlanTo(dialog.selectedFiles().first(), std::move(saved));
}

void BlockPlan::savePlanTo(const QString& path, std::function<void(bool)> saved) {
    const auto planned = inputs();
    if (!planned || saving_) {
        if (saved) saved(false);
        return;
    }
    saving_ = true;
    StartJob(
        this, {tr("Saving %1").arg(QFileInfo(path).fileName()), tr("bytes")},
        [path, text = WritePlanFile(*planned)](JobControl& control) { return WriteBytes(path, text, control); },
        [this, path, saved = std::move(saved), step = undo_->index()](const JobResult& result) {
            saving_ = false;
            const bool done = result.state == JobResult::State::Done;
            if (result.state == JobResult::State::Failed) ShowSaveFailure(path, result.error);
            if (done) {
                planPath_ = QFileInfo(path).absoluteFilePath();
                // What was typed while the file was written is still not saved.
                if (step == undo_->index()) undo_->setClean();
                updateCaption();
                recentPlans_->add(path);
                emit planFileUsed(path);
            }
            if (saved) saved(done);
        });
}

void BlockPlan::saveAs() {
    if (model_->listing().Empty()) return;
    SaveDocumentAs(this, tr("subnet plan"), content());
}

void BlockPlan::print() {
    if (model_->listing().Empty()) return;
    PrintDocument(this, content());
}

void BlockPlan::printPreview() {
    if (model_->listing().Empty()) return;
    PreviewDocument(this, content());
}

}  // namespace maskcraft
