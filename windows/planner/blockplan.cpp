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
#include <QSignalBlocker>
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
#include "maskcraft/address_space.h"
#include "maskcraft/plan_input.h"
#include "maskcraft/span_list.h"
#include "maskcraft/text.h"
#include "common/menus.h"
#include "common/named_combo_box.h"
#include "output/output_job.h"
#include "platform/settings.h"
#include "common/output_label.h"
#include "platform/failure_notice.h"
#include "planner/plan_outline.h"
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
// "By hand", after the ways PlanBy names in the Plan by box.
constexpr int kByHandIndex = 3;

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

// The subnets of the plan inside one of `whole`'s that reach into offsets
// `first` to `last` of `whole`, as offsets from its network, with their
// names or networks; none when there are too many there to tell apart.
AddressMapPicture::Inners InsideSpans(const AnyBlock& whole, const PlanNode& inside, const UInt128& first,
                                      const UInt128& last) {
    constexpr std::uint64_t kMostOutlined = 1024;
    AddressMapPicture::Inners spans;
    if (!inside.Listing()) return spans;
    const PlanListing& listing = *inside.Listing();
    const auto network = [](const AnyBlock& block) {
        return std::visit([](const auto& b) { return UInt128{b.Network.ToValue()}; }, block);
    };
    const UInt128 base = network(listing.Whole()) - network(whole);
    if (last < base) return spans;
    const PlanMap map(listing);
    for (const MapSpan& span : map.Layout(2 * kMostOutlined, first > base ? first - base : UInt128{}, last - base).Spans) {
        if (!span.Row) continue;
        const PlanListing::Row row = listing.RowAt(*span.Row);
        if (row.Kind != PlanListing::RowKind::Subnet) continue;
        const std::string* name = inside.NameOf(row);
        spans.push_back({base + span.First, base + span.Last,
                         FromStd(name && !name->empty() ? *name : std::visit([](const auto& b) { return b.ToString(); }, row.Block))});
    }
    return spans;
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
      recovery_(new PlanRecovery([this] { return typedLater(); }, this)),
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
                                ui_->addressesUnused, ui_->addressSpace}) {
        SetCaption(figure, CaptionOf(figure)->text());
        figure->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Room for the longest figure there is, the 39 digits of ::/0's
        // addresses, grouped: the planner keeps its size whatever it plans.
        figure->setMinimumWidth(figure->fontMetrics().horizontalAdvance(Grouped(std::string(39, '0'))) +
                                2 * figure->frameWidth() + 2 * figure->margin() + 4);
    }
    ui_->addressSpace->setMaximumWidth(ui_->addressSpace->minimumWidth());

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
    // Double-click or Enter on a row opens the plan inside its subnet.
    connect(table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!(model_->flags(index) & Qt::ItemIsEditable)) planInside();
    });
    connect(model_, &SubnetTableModel::subnetEdited, this, &BlockPlan::editSubnet);
    outline_ = new PlanOutline(this);
    ui_->outline->setModel(outline_);
    // A line a plan: the view then places rows without asking each its height.
    ui_->outline->setUniformRowHeights(true);
    // Every plan in sight, as made.
    connect(outline_, &PlanOutline::rowsMade, this, [this](const QModelIndex& under, int first, int last) {
        if (under.isValid()) ui_->outline->expand(under);
        for (int row = first; row <= last; ++row)
            if (const QModelIndex made = outline_->index(row, 0, under); outline_->rowCount(made) > 0)
                ui_->outline->expandRecursively(made);
    });
    // Room for a subnet's name and block; the table keeps the rest.
    ui_->outline->setMaximumWidth(ui_->outline->fontMetrics().averageCharWidth() * 36);
    ui_->outline->hide();
    ui_->breadcrumb->hide();
    connect(ui_->outline->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (const auto path = outline_->pathOf(current)) showNode(*path);
            });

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
    for (const Provider provider : kProviders)
        ui_->provider->addItem(FromStd(RulesOf(provider).Title), static_cast<int>(provider));
    connect(ui_->provider, &QComboBox::currentIndexChanged, this, &BlockPlan::replan);
    connect(ui_->subnetZero, &QCheckBox::toggled, this, &BlockPlan::replan);
    connect(ui_->listAll, &QCheckBox::toggled, this, &BlockPlan::replan);
    // A list edit plans once, after the whole edit: a paste or a cleared
    // selection of thousands of rows is one plan.
    connect(hosts_, &EditableListModel::edited, this, &BlockPlan::scheduleReplan);
    connect(taken_, &EditableListModel::edited, this, &BlockPlan::scheduleReplan);
    // Every edit is a step that can be taken back; the plan is unsaved
    // while the steps are not where they were when it was saved.
    undo_->setUndoLimit(static_cast<int>(EditableListModel::kKeptChanges));
    // A step is taken back in the plan of the tree it was made in.
    history_->setPlace([this] { return [this, path = node_] { showNode(path); }; });
    history_->watch(ui_->blockEdit, tr("Typing in Block"));
    history_->watch(ui_->sizeEdit, tr("Typing in Size"));
    history_->watch(ui_->planBy, tr("Plan By"));
    history_->watch(ui_->provider, tr("Provider"));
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
    connect(AddMenuItem(filemenu, "importtakenmenu", tr("&Import Taken...")), &QAction::triggered, this,
            &BlockPlan::importTaken);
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
    AddSeparator(editmenu, "sep4");
    QAction* inside = AddMenuItem(editmenu, "plansidemenu", tr("Plan &Inside"));
    inside->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(inside, &QAction::triggered, this, &BlockPlan::planInside);
    QAction* parent = AddMenuItem(editmenu, "parentmenu", tr("Go to &Parent Plan"));
    parent->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    connect(parent, &QAction::triggered, this, &BlockPlan::goToParent);
    QAction* split = AddMenuItem(editmenu, "splitmenu", tr("Sp&lit Subnet"));
    split->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    connect(split, &QAction::triggered, this, &BlockPlan::splitSubnet);
    QAction* join = AddMenuItem(editmenu, "joinmenu", tr("&Join Subnets"));
    join->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J));
    connect(join, &QAction::triggered, this, &BlockPlan::joinSubnet);
    QAction* remove = AddMenuItem(editmenu, "removeplanmenu", tr("Remo&ve Plan Inside"));
    connect(remove, &QAction::triggered, this, &BlockPlan::removePlanInside);
    planActions_.append({inside, split, join, remove});
    // The table's context menu: what can be done with its rows.
    ui_->subnetTable->setContextMenuPolicy(Qt::ActionsContextMenu);
    ui_->subnetTable->addActions({inside, split, join, remove});
    // The map's menu is about the row under the pointer: that row first.
    auto* mapMenu = new QMenu(this);
    mapMenu->addActions({inside, split, join, remove});
    ui_->addressMap->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui_->addressMap, &QWidget::customContextMenuRequested, this, [this, mapMenu](const QPoint& at) {
        const auto row = ui_->addressMap->rowAt(at);
        if (!row) return;
        tableScroll_->showRow(*row);
        mapMenu->popup(ui_->addressMap->mapToGlobal(at));
    });

    QMenu* viewmenu = CreateMenu(this, "viewmenu", tr("&View"));
    connect(AddMenuItem(viewmenu, "netmenu", tr("&Network Details")), &QAction::triggered, this,
            &BlockPlan::networkDetailsRequested);
    AddMenuItem(viewmenu, "planmenu", tr("&Classless Plan"))->setEnabled(false);
    // Columns beyond what every plan needs, kept between sessions.
    QMenu* columns = viewmenu->addMenu(tr("C&olumns"));
    columns->setObjectName(QStringLiteral("columnsmenu"));
    reverseColumn_ = AddMenuItem(columns, "reversezonemenu", tr("&Reverse Zone"));
    reverseColumn_->setCheckable(true);
    reverseColumn_->setChecked(UserSettings().value(QStringLiteral("planner/reverseZoneColumn"), false).toBool());
    connect(reverseColumn_, &QAction::toggled, this, [this](bool shown) {
        UserSettings().setValue(QStringLiteral("planner/reverseZoneColumn"), shown);
        ui_->subnetTable->setColumnHidden(SubnetTableModel::ReverseColumn, !shown);
        fitColumns();
    });

    QMenu* helpmenu = CreateHelpMenu(this, "helpabout", tr("&About"));

    // The keys work while the window has the focus, in the frame or not;
    // in the table, Ctrl+C copies the table, elsewhere the field's text.
    for (QAction* action : {open, savePlan, save, undo, redo, inside, parent, split, join}) {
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

BlockPlan::PlanBy BlockPlan::mode() const {
    return byHand() ? currentNode().Inputs().By : static_cast<PlanBy>(ui_->planBy->currentIndex());
}

bool BlockPlan::byHand() const { return ui_->planBy->currentIndex() == kByHandIndex; }

Provider BlockPlan::provider() const { return static_cast<Provider>(ui_->provider->currentData().toInt()); }

void BlockPlan::setProvider(Provider provider) {
    ui_->provider->setCurrentIndex(ui_->provider->findData(static_cast<int>(provider)));
}

void BlockPlan::replan() {
    // Inputs being put in whole are planned once they all are.
    if (loading_) return;
    const bool hand = byHand();
    const PlanBy by = mode();
    ui_->sizeLabel->setText(by == PlanBy::Prefix ? tr("New &prefix:") : by == PlanBy::Count ? tr("&Subnets:") : tr("Hos&ts:"));
    ui_->sizeLabel->setBuddy(by == PlanBy::Hosts ? static_cast<QWidget*>(ui_->hostsList) : ui_->sizeEdit);
    ui_->sizeEdit->setAccessibleName(by == PlanBy::Prefix ? tr("New prefix") : tr("Number of subnets"));
    // By hand the subnets are made in the table; a plan inside a subnet has the subnet's block.
    ui_->sizeLabel->setVisible(!hand);
    ui_->sizeEdit->setVisible(!hand && by != PlanBy::Hosts);
    ui_->hostsList->setVisible(!hand && by == PlanBy::Hosts);
    ui_->listAll->setEnabled(!hand && by == PlanBy::Count);
    ui_->blockEdit->setReadOnly(hand || !node_.empty());
    ui_->takenList->setEnabled(!hand);

    QString blockError, sizeError, hostsError, takenError;
    std::shared_ptr<const PlanListing> listing;
    const QString blockText = ui_->blockEdit->text().trimmed();
    const auto block = ParseBlock(ToStd(blockText));
    ui_->subnetZero->setEnabled(!hand && by != PlanBy::Hosts);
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
    } else if (hand) {
        if (takenError.isEmpty()) listing = handListing();
    } else {
        PlanRequest request;
        request.Block = *block;
        request.By = by;
        request.Taken = takenError.isEmpty() ? takenSpace_ : nullptr;
        request.Provider = provider();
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
            else if (takenError.isEmpty()) listing = followTree(std::make_shared<PlanListing>(std::move(*plan)));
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
    // Documentation or multicast space is better noticed before it is deployed.
    const AddressSpace space = listing->Empty() ? AddressSpace{} : AddressSpaceOf(listing->Whole());
    const QString spaceText = space.Warning.empty() ? FromStd(std::string(space.Name))
                                                    : tr("%1 (%2)").arg(FromStd(std::string(space.Name)), FromStd(space.Warning));
    // On one line of the figures' width, so that a warning moves nothing; whole in the tooltip.
    OutputLabel* const spaceLabel = ui_->addressSpace;
    spaceLabel->setValue(spaceLabel->fontMetrics().elidedText(spaceText, Qt::ElideRight, spaceLabel->minimumWidth() - 8));
    spaceLabel->setToolTip(spaceText);
    spaceLabel->setAccessibleDescription(spaceText);
    const UInt128 rows = listing->RowCount();
    std::vector<UInt128> holding;
    for (const auto& [subnet, info] : currentNode().Subnets())
        if (info.Child)
            if (const auto row = listing->SubnetRow(subnet)) holding.push_back(*row);
    // The tree's node the listing is of, for what its subnets carry.
    const PlanNode* node = shownTree_ ? shownTree_->Find(node_) : nullptr;
    const bool ofNode = node && node->Listing() && &*node->Listing() == listing.get();
    ui_->addressMap->setListing(listing);
    // The map asks for a plan's subnets only where it draws them, from the
    // tree as it is now: the live one changes under it.
    const auto tree = ofNode ? shownTree_ : std::make_shared<const PlanTree>(tree_);
    ui_->addressMap->setHolding(holding, [tree, path = node_, listing](const UInt128& row, const UInt128& first,
                                                                      const UInt128& last) {
        const PlanNode* shown = tree->Find(path);
        const SubnetInfo* info = shown ? shown->Info(listing->RowAt(row).Block) : nullptr;
        return info && info->Child ? InsideSpans(listing->Whole(), *info->Child, first, last) : AddressMapPicture::Inners{};
    });
    ui_->addressMap->setStale(false);
    model_->setNode(ofNode ? std::shared_ptr<const PlanNode>(shownTree_, node) : nullptr);
    model_->setListing(std::move(listing));
    // Every subnet may be named, noted and given a VLAN in its cells.
    ui_->subnetTable->setColumnHidden(PlanListing::NameColumn, !vlsm && !ofNode);
    ui_->subnetTable->setColumnHidden(SubnetTableModel::PlanColumn, holding.empty());
    // A VLSM subnet can be kept where it is while requests come and go.
    ui_->subnetTable->setColumnHidden(SubnetTableModel::KeepColumn,
                                      !ofNode || node->ByHand() || node->Inputs().By != PlanBy::Hosts);
    ui_->subnetTable->setColumnHidden(PlanListing::MaskColumn, ipv6);
    ui_->subnetTable->setColumnHidden(PlanListing::BroadcastColumn, ipv6);
    ui_->subnetTable->setColumnHidden(PlanListing::StatusColumn, !hasTaken);
    ui_->subnetTable->setColumnHidden(SubnetTableModel::ReverseColumn, !reverseColumn_->isChecked());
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
    for (const int column : {static_cast<int>(PlanListing::NameColumn), static_cast<int>(SubnetTableModel::NoteColumn)})
        if (widest.size() > column)
            widest[column].most = ui_->subnetTable->fontMetrics().averageCharWidth() * kNameColumnCharacters;
    columnFit_.fit(*ui_->subnetTable, widest);
}

// After a paste the row after it is current, as in a spreadsheet, so that
// typing goes on there.
void BlockPlan::pasteHosts(const QString& text) {
    const int after = hosts_->paste(qMax(0, ui_->hostsList->currentIndex().row()), SplitRequestLines(ToStd(text)));
    ui_->hostsList->setCurrentIndex(hosts_->index(std::min(after, hosts_->rowCount() - 1), HostListModel::NameColumn));
}

void BlockPlan::pasteTaken(const QString& text) {
    bool table = false;
    const auto split = SplitSpanList(ToStd(text), &table);
    if (!split && table) {
        // Its header read, a bad row is the table's: its rows as text would hide why.
        ShowFailureNotice(QStringLiteral("pasteNotice"), QStringLiteral("Maskcraft"),
                          tr("The pasted table could not be read: %1").arg(FromStd(split.Error())));
        return;
    }
    if (split && split->Table && split->Entries.empty()) {
        ShowFailureNotice(QStringLiteral("pasteNotice"), QStringLiteral("Maskcraft"),
                          tr("The pasted table holds no blocks."));
        return;
    }
    const int at = qMax(0, ui_->takenList->currentIndex().row());
    // A first line that is neither a block nor a table's header: the lines as
    // they are, each row saying what is wrong with it.
    const int after = split ? taken_->pasteRows(at, TakenListModel::readLines(split->Entries)) : taken_->pasteLines(at, text);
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
    // An open cell's editor takes its own keys: these are the table's.
    if (watched == ui_->subnetTable && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            planInside();
            return true;
        }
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

// The whole tree, as the companion prints its plan file.
DocumentContent BlockPlan::content() const { return TreeContent(std::make_shared<const PlanTree>(tree_)); }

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
    return widgetInputs();
}

PlanInputs BlockPlan::widgetInputs() const {
    const PlanNode& node = currentNode();
    PlanInputs inputs;
    inputs.Block = node_.empty() ? ToStd(ui_->blockEdit->text().trimmed()) : node.Inputs().Block;
    inputs.By = mode();
    const QString size = ui_->sizeEdit->text().trimmed();
    if (const auto number = ReadWholeNumber(ToStd(size.startsWith(QLatin1Char('/')) ? size.mid(1) : size))) {
        if (inputs.By == PlanBy::Count) inputs.Count = number->Value;
        if (inputs.By == PlanBy::Prefix) inputs.Prefix = static_cast<int>(number->Value.Low());
    }
    if (inputs.By == PlanBy::Hosts) inputs.Requests = *hosts_->requests().list;
    // A request kept at its block stays so while a row asks the same,
    // wherever rows are added or removed around it.
    const std::vector<HostRequest>& was = node.Inputs().Requests;
    std::vector<bool> taken(was.size());
    for (HostRequest& request : inputs.Requests)
        for (std::size_t i = 0; i < was.size(); ++i)
            if (!taken[i] && was[i].At && request.Name == was[i].Name && request.Hosts == was[i].Hosts &&
                request.Prefix == was[i].Prefix) {
                request.At = was[i].At;
                taken[i] = true;
                break;
            }
    inputs.Taken = *taken_->taken().typed;
    inputs.SubnetZero = ui_->subnetZero->isChecked();
    inputs.ListAll = ui_->listAll->isChecked();
    inputs.Provider = provider();
    return inputs;
}

const PlanNode& BlockPlan::currentNode() const {
    const PlanNode* node = tree_.Find(node_);
    return node ? *node : tree_.Root();
}

std::shared_ptr<const PlanListing> BlockPlan::nodeListing() {
    shownTree_ = std::make_shared<const PlanTree>(tree_);
    const PlanNode* node = shownTree_->Find(node_);
    if (!node || !node->Listing()) return nullptr;
    return std::shared_ptr<const PlanListing>(shownTree_, &*node->Listing());
}

std::shared_ptr<const PlanListing> BlockPlan::followTree(std::shared_ptr<const PlanListing> listing) {
    const PlanInputs inputs = widgetInputs();
    const PlanNode& node = currentNode();
    if (node.ByHand() || !(inputs == node.Inputs())) {
        auto edit = tree_.Replan(node_, inputs);
        if (!edit) return listing;
        tellEdit(*edit);
        tree_ = std::move(edit->Tree);
        updateOutline();
    }
    auto shown = nodeListing();
    return shown ? shown : listing;
}

std::shared_ptr<const PlanListing> BlockPlan::handListing() {
    if (!currentNode().ByHand()) {
        auto edit = tree_.MakeByHand(node_);
        if (!edit) {
            tell(FromStd(edit.Error()));
            return nullptr;
        }
        tree_ = std::move(edit->Tree);
        updateOutline();
    }
    // Rows made by hand stay as they are: only whose rules they follow changes.
    if (currentNode().Inputs().Provider != provider()) {
        auto edit = tree_.SetProvider(node_, provider());
        if (!edit) {
            tell(FromStd(edit.Error()));
            return nullptr;
        }
        tellEdit(*edit);
        tree_ = std::move(edit->Tree);
        updateOutline();
    }
    return nodeListing();
}

void BlockPlan::tell(const QString& text) {
    ui_->treeNote->setText(text);
    ui_->treeNote->setToolTip(text);
    ui_->treeNote->setAccessibleName(text);
}

void BlockPlan::tellEdit(const TreeEdit& edit) {
    // The first few: a new count can set aside thousands.
    const auto blocks = [](const std::vector<AnyBlock>& list) {
        constexpr std::size_t kNamed = 3;
        QStringList texts;
        for (std::size_t i = 0; i < std::min(list.size(), kNamed); ++i) texts << FromStd(BlockText(list[i]));
        const QString named = texts.join(QStringLiteral(", "));
        return list.size() <= kNamed ? named : tr("%1 and %2 more").arg(named, Grouped(UInt128{list.size() - kNamed}));
    };
    QStringList told;
    if (edit.MadeByHand) told << tr("This plan is now by hand.");
    if (!edit.Detached.empty())
        told << tr("Set aside, with what they held, until their blocks come back: %1.").arg(blocks(edit.Detached));
    if (!edit.Reattached.empty()) told << tr("Back, with what they held: %1.").arg(blocks(edit.Reattached));
    tell(told.join(QLatin1Char(' ')));
}

void BlockPlan::treeEdited(Parsed<TreeEdit> edit, const QString& step, const NodePath& path) {
    if (!edit) {
        tell(FromStd(edit.Error()));
        return;
    }
    tellEdit(*edit);
    history_->push(step, [this, before = tree_, after = edit->Tree, path](bool back) {
        setTree(back ? before : after, path);
    });
    setTree(edit->Tree, path);
}

void BlockPlan::setTree(PlanTree tree, const NodePath& path) {
    if (path != node_) keepFields();
    tree_ = std::move(tree);
    // As deep along `path` as the tree now goes.
    node_ = path;
    while (!node_.empty() && !tree_.Find(node_)) node_.pop_back();
    loadNode(false);
    replan();
    updateOutline();
}

void BlockPlan::showNode(const NodePath& path) {
    if (path == node_ || !tree_.Find(path)) return;
    keepFields();
    node_ = path;
    loadNode(false);
    tell({});
    replan();
    showPlace();
}

void BlockPlan::loadNode(bool afresh) {
    const PlanTree shown = tree_;  // the node lives while the fields change
    const PlanNode* found = shown.Find(node_);
    const PlanNode& node = found ? *found : shown.Root();
    if (afresh) leftFields_.clear();
    const auto left = leftFields_.find(node_);
    const auto put = [&] {
        if (left != leftFields_.end() && found && left->second.tree.Find(node_) == found) {
            putFields(left->second.fields);
            return;
        }
        const PlanInputs& inputs = node.Inputs();
        loading_ = true;
        ui_->blockEdit->setText(node_.empty() || !node.Block() ? FromStd(inputs.Block) : FromStd(BlockText(*node.Block())));
        ui_->planBy->setCurrentIndex(node.ByHand() ? kByHandIndex : static_cast<int>(inputs.By));
        ui_->sizeEdit->setText(inputs.By == PlanBy::Prefix  ? QStringLiteral("/%1").arg(inputs.Prefix)
                               : inputs.By == PlanBy::Count ? FromStd(inputs.Count.ToDecimal())
                                                            : QString());
        ui_->subnetZero->setChecked(inputs.SubnetZero);
        ui_->listAll->setChecked(inputs.ListAll);
        setProvider(inputs.Provider);
        hosts_->setRequests(inputs.By == PlanBy::Hosts ? inputs.Requests : std::vector<HostRequest>{});
        taken_->setBlocks(inputs.Taken);
        loading_ = false;
    };
    if (afresh) history_->reload(put);
    else history_->load(put);
}

BlockPlan::Fields BlockPlan::typedFields() const {
    return {ui_->blockEdit->text(), ui_->sizeEdit->text(), ui_->planBy->currentIndex(), ui_->subnetZero->isChecked(),
            ui_->listAll->isChecked(), provider(), hosts_->cells(), taken_->cells()};
}

void BlockPlan::putFields(const Fields& fields) {
    loading_ = true;
    ui_->blockEdit->setText(fields.block);
    ui_->planBy->setCurrentIndex(fields.planBy);
    ui_->sizeEdit->setText(fields.size);
    ui_->subnetZero->setChecked(fields.subnetZero);
    ui_->listAll->setChecked(fields.listAll);
    setProvider(fields.provider);
    hosts_->setCells(fields.hosts);
    taken_->setCells(fields.taken);
    loading_ = false;
}

void BlockPlan::keepFields() {
    // What was typed in a plan since replaced by another is let go, with the
    // tree it kept; a plan set aside or taken away may come back as it was.
    std::erase_if(leftFields_, [this](const auto& left) {
        const PlanNode* now = tree_.Find(left.first);
        return now && now != left.second.tree.Find(left.first);
    });
    leftFields_[node_] = {tree_, typedFields()};
}

void BlockPlan::updateOutline() {
    outline_->setTree(tree_);
    showPlace();
}

void BlockPlan::showPlace() {
    const bool tree = outline_->branches();
    ui_->outline->setVisible(tree);
    ui_->breadcrumb->setVisible(tree);
    // The path to the plan on show.
    QStringList crumbs{FromStd(tree_.Root().Block() ? BlockText(*tree_.Root().Block()) : tree_.Root().Inputs().Block)};
    const PlanNode* at = &tree_.Root();
    for (const AnyBlock& subnet : node_) {
        crumbs << SubnetLabel(*at, subnet);
        const SubnetInfo* info = at->Info(subnet);
        if (!info || !info->Child) break;
        at = info->Child.get();
    }
    ui_->breadcrumb->setText(crumbs.join(QStringLiteral(" \u203a ")));
    ui_->breadcrumb->setToolTip(ui_->breadcrumb->text());
    if (const QModelIndex current = outline_->indexOf(node_); current.isValid()) {
        const QSignalBlocker quiet(ui_->outline->selectionModel());
        ui_->outline->setCurrentIndex(current);
    }
}

std::optional<AnyBlock> BlockPlan::currentSubnet() const {
    const QModelIndex current = ui_->subnetTable->currentIndex();
    if (!current.isValid() || model_->stale() || model_->listing().Empty()) return std::nullopt;
    const PlanListing::Row row = model_->listing().RowAt(model_->planRow(current.row()));
    if (row.Kind != PlanListing::RowKind::Subnet) return std::nullopt;
    return row.Block;
}

void BlockPlan::editSubnet(const AnyBlock& subnet, SubnetTableModel::Field field, const QString& text) {
    const QString block = FromStd(BlockText(subnet));
    switch (field) {
    case SubnetTableModel::Field::Name:
        // A VLSM subnet is named by its request: the name goes in the list of hosts.
        if (const PlanNode& node = currentNode(); !node.ByHand() && node.Inputs().By == PlanBy::Hosts && node.Listing()) {
            if (const auto row = node.Listing()->SubnetRow(subnet)) {
                const int request = static_cast<int>(node.Listing()->RowAt(*row).Request);
                hosts_->setData(hosts_->index(request, 0), text);
            }
            return;
        }
        return treeEdited(tree_.SetName(node_, subnet, ToStd(text)), tr("Name %1").arg(block), node_);
    case SubnetTableModel::Field::Note:
        return treeEdited(tree_.SetNote(node_, subnet, ToStd(text)), tr("Note on %1").arg(block), node_);
    case SubnetTableModel::Field::Vlan: {
        bool number = false;
        const int vlan = text.trimmed().isEmpty() ? 0 : text.trimmed().toInt(&number);
        if (!text.trimmed().isEmpty() && !number) {
            tell(tr("A VLAN is a number from 1 to %1; \"%2\" is none.").arg(kMostVlan).arg(text));
            return;
        }
        return treeEdited(tree_.SetVlan(node_, subnet, vlan), tr("VLAN of %1").arg(block), node_);
    }
    case SubnetTableModel::Field::Keep: {
        const bool keep = !text.isEmpty();
        return treeEdited(tree_.SetKept(node_, subnet, keep), (keep ? tr("Keep %1") : tr("Let Go %1")).arg(block), node_);
    }
    }
}

void BlockPlan::planInside() {
    const auto subnet = currentSubnet();
    if (!subnet) {
        tell(tr("Choose a subnet's row to plan inside it."));
        return;
    }
    NodePath inside = node_;
    inside.push_back(*subnet);
    if (const SubnetInfo* info = currentNode().Info(*subnet); info && info->Child) {
        showNode(inside);
        return;
    }
    PlanInputs inputs;
    inputs.Block = BlockText(*subnet);
    inputs.By = PlanBy::Count;
    inputs.Count = UInt128{2};
    treeEdited(tree_.PlanInside(node_, *subnet, inputs), tr("Plan Inside %1").arg(FromStd(BlockText(*subnet))), inside);
    ui_->sizeEdit->setFocus(Qt::OtherFocusReason);
    ui_->sizeEdit->selectAll();
}

void BlockPlan::goToParent() {
    if (node_.empty()) return;
    NodePath parent = node_;
    const AnyBlock subnet = parent.back();
    parent.pop_back();
    showNode(parent);
    // On the row of the plan just left.
    if (const auto row = model_->listing().SubnetRow(subnet)) tableScroll_->showRow(*row);
    ui_->subnetTable->setFocus(Qt::OtherFocusReason);
}

void BlockPlan::splitSubnet() {
    if (const auto subnet = currentSubnet())
        treeEdited(tree_.Split(node_, *subnet), tr("Split %1").arg(FromStd(BlockText(*subnet))), node_);
}

void BlockPlan::joinSubnet() {
    if (const auto subnet = currentSubnet())
        treeEdited(tree_.Join(node_, *subnet), tr("Join %1").arg(FromStd(BlockText(*subnet))), node_);
}

void BlockPlan::removePlanInside() {
    if (const auto subnet = currentSubnet())
        treeEdited(tree_.RemovePlan(node_, *subnet), tr("Remove Plan Inside %1").arg(FromStd(BlockText(*subnet))), node_);
}

void BlockPlan::setPlan(const PlanTree& tree, const QString& path) {
    tree_ = tree;
    node_.clear();
    loadNode(true);
    planPath_ = path;
    tell({});
    historyMoved();
    updateCaption();
    replan();
    updateOutline();
}

void BlockPlan::historyMoved() {
    setWindowModified(!undo_->isClean());
    if (undo_->isClean()) recovery_->settled();
    else recovery_->changed();
}

TypedInputs BlockPlan::typedInputs() const { return typedLater()(); }

std::function<TypedInputs()> BlockPlan::typedLater() const {
    TypedInputs typed;
    typed.Path = ToStd(planPath_);
    typed.By = mode();
    for (const AnyBlock& subnet : node_) typed.Node.push_back(BlockText(subnet));
    // The cells' texts are shared, not copied; they and the tree as last
    // planned (unless it is no more than the fields say) are written out
    // where the file is, as 200,000 rows or a large tree take a while.
    const bool whole = !node_.empty() || outline_->branches() || currentNode().ByHand() || !tree_.Root().Flat();
    return [typed = std::move(typed), fields = typedFields(),
            tree = whole ? std::optional<PlanTree>(tree_) : std::nullopt]() mutable {
        typed.Block = ToStd(fields.block);
        typed.Size = ToStd(fields.size);
        typed.SubnetZero = fields.subnetZero;
        typed.ListAll = fields.listAll;
        typed.Provider = fields.provider;
        for (const QStringList& row : fields.hosts) typed.Hosts.emplace_back(ToStd(row.value(0)), ToStd(row.value(1)));
        for (const QStringList& row : fields.taken) typed.Taken.push_back(ToStd(row.value(0)));
        if (tree) typed.Tree = WritePlanTree(*tree);
        return typed;
    };
}

void BlockPlan::restore(const LeftOverPlan& plan) {
    const TypedInputs& typed = plan.inputs;
    tree_ = {};
    node_.clear();
    if (!typed.Tree.empty())
        if (auto tree = ReadPlanTree(typed.Tree)) tree_ = std::move(*tree);
    for (const std::string& subnet : typed.Node) {
        const auto block = ParseBlock(subnet);
        if (!block) break;
        node_.push_back(*block);
    }
    while (!node_.empty() && !tree_.Find(node_)) node_.pop_back();
    loadNode(true);
    // Then the fields exactly as they were typed.
    Fields fields{FromStd(typed.Block), FromStd(typed.Size),
                  currentNode().ByHand() ? kByHandIndex : static_cast<int>(typed.By), typed.SubnetZero, typed.ListAll, typed.Provider, {}, {}};
    for (const auto& [name, count] : typed.Hosts) fields.hosts.push_back({FromStd(name), FromStd(count)});
    for (const std::string& block : typed.Taken) fields.taken.push_back({FromStd(block)});
    history_->reload([&] { putFields(fields); });
    planPath_ = FromStd(typed.Path);
    // Still not saved: the file it was kept in goes on keeping it.
    recovery_->adopt(plan);
    undo_->resetClean();
    updateCaption();
    replan();
    updateOutline();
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

void BlockPlan::importTaken() {
    QFileDialog dialog(this, tr("Import Taken"), QDir::homePath(),
                       tr("Address lists and IPAM exports (*.csv *.tsv *.txt);;All files (*)"));
    dialog.setObjectName(QStringLiteral("importTakenDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    importTakenFile(dialog.selectedFiles().first());
}

void BlockPlan::importTakenFile(const QString& path) {
    // Read on the job's thread too: a million rows would hold the window.
    auto rows = std::make_shared<std::vector<EditableListModel::Row>>();
    StartJob(
        this, {tr("Importing %1").arg(QFileInfo(path).fileName()), tr("bytes")},
        [path, rows](JobControl& control) {
            std::string bytes;
            const JobResult result = ReadBytes(path, &bytes, control);
            if (result.state != JobResult::State::Done) return result;
            const auto split = SplitSpanList(bytes);
            if (!split) return JobResult::Failure(FromStd(split.Error()));
            *rows = TakenListModel::readLines(split->Entries);
            return JobResult{};
        },
        [this, path, rows](const JobResult& result) {
            if (result.state == JobResult::State::Failed) {
                ShowFailureNotice(QStringLiteral("importNotice"), QStringLiteral("Maskcraft"),
                                  tr("%1 could not be imported: %2").arg(QDir::toNativeSeparators(path), result.error));
                return;
            }
            if (result.state != JobResult::State::Done) return;
            if (rows->empty()) {
                ShowFailureNotice(QStringLiteral("importNotice"), QStringLiteral("Maskcraft"),
                                  tr("%1 holds no blocks to import.").arg(QDir::toNativeSeparators(path)));
                return;
            }
            // After the last row that holds anything: nothing typed is replaced.
            int row = taken_->rowCount();
            while (row > 0 && taken_->index(row - 1, 0).data().toString().trimmed().isEmpty()) --row;
            const int after = taken_->pasteRows(row, std::move(*rows));
            ui_->takenList->setCurrentIndex(taken_->index(std::min(after, taken_->rowCount() - 1), 0));
        });
}

std::optional<PlanTree> BlockPlan::Plannable(std::string_view text, QString* why) {
    // Every plan of the tree plans, or the file is refused naming the one that does not.
    auto tree = ReadPlanTree(text);
    if (!tree) {
        *why = FromStd(tree.Error());
        return std::nullopt;
    }
    return std::move(*tree);
}

void BlockPlan::openPlanFile(const QString& path) {
    if (path.isEmpty()) return;
    whenSaved([this, path] { readPlanFile(path); });
}

void BlockPlan::readPlanFile(const QString& path) {
    // Read and checked off the window's thread: a plan file may hold thousands of requests.
    auto read = std::make_shared<std::optional<PlanTree>>();
    StartJob(
        this, {tr("Opening %1").arg(QFileInfo(path).fileName()), tr("bytes")},
        [path, read](JobControl& control) {
            std::string bytes;
            const JobResult result = ReadBytes(path, &bytes, control);
            if (result.state != JobResult::State::Done) return result;
            QString why;
            auto tree = Plannable(bytes, &why);
            if (!tree) return JobResult::Failure(why);
            *read = std::move(*tree);
            return JobResult{};
        },
        [this, path, read](const JobResult& result) {
            if (result.state == JobResult::State::Failed) {
                ShowFailureNotice(QStringLiteral("openNotice"), QStringLiteral("Maskcraft"),
                                  tr("%1 could not be opened: %2").arg(QDir::toNativeSeparators(path), result.error));
                return;
            }
            if (!*read) return;
            setPlan(**read, QFileInfo(path).absoluteFilePath());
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
        [path, text = WritePlanTree(tree_)](JobControl& control) { return WriteBytes(path, text, control); },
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
