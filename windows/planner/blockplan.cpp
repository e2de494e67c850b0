#include "planner/blockplan.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QToolTip>
#include <QHelpEvent>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <functional>

#include "planner/address_map.h"
#include "planner/ascii_text.h"
#include "planner/error_label.h"
#include "planner/host_list_model.h"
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

// A figure's caption says what it means for the plan shown; screen readers
// name the figure by it.
void SetCaption(OutputLabel* figure, const QString& caption) {
    figure->parentWidget()->findChild<QLabel*>(figure->objectName() + QLatin1String("Caption"))->setText(caption);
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
      blockEdit_(new QLineEdit(this)),
      blockError_(new ErrorLabel(QStringLiteral("blockError"), this)),
      planBy_(new QComboBox(this)),
      sizeLabel_(new QLabel(this)),
      sizeEdit_(new QLineEdit(this)),
      sizeError_(new ErrorLabel(QStringLiteral("sizeError"), this)),
      hosts_(new HostListModel(this)),
      hostsList_(new ListEditView([this](const QString& text) { pasteHosts(text); }, this)),
      hostsError_(new ErrorLabel(QStringLiteral("hostsError"), this)),
      taken_(new TakenListModel(this)),
      takenList_(new ListEditView([this](const QString& text) { pasteTaken(text); }, this)),
      takenError_(new ErrorLabel(QStringLiteral("takenError"), this)),
      subnetZero_(new QCheckBox(tr("Use subnet &zero and the all-ones subnet"), this)),
      listAll_(new QCheckBox(tr("&List every subnet of the new prefix"), this)),
      subnetCount_(new QLabel(this)),
      goToEdit_(new QLineEdit(this)),
      goToError_(new ErrorLabel(QStringLiteral("goToError"), this, 1)),
      model_(new SubnetTableModel(this)),
      table_(new QTableView(this)),
      map_(new AddressMap(this)),
      scroll_(new QScrollBar(Qt::Vertical, this)),
      scrollArea_(new QScrollArea(this)),
      content_(new QWidget) {
    setObjectName(QStringLiteral("BlockPlan"));
    IgnoreUnboundAltKeys(this);
    setProperty("helpTopic", QStringLiteral("classless-plan"));
    OutputLabel::installAccessibility();
    NameComboBoxesByTheirLabel();

    blockEdit_->setObjectName(QStringLiteral("blockEdit"));
    blockEdit_->setAccessibleName(tr("Block"));
    blockEdit_->setAccessibleDescription(tr("An IPv4 or IPv6 block with a prefix or a mask, or a classful address"));
    blockEdit_->setPlaceholderText(QStringLiteral("10.5.0.0/16, 172.16.0.0, 2001:db8::/32"));
    planBy_->setObjectName(QStringLiteral("planBy"));
    planBy_->setAccessibleName(tr("Plan by"));
    planBy_->addItems({tr("Number of subnets"), tr("New prefix"), tr("Hosts per subnet")});
    sizeEdit_->setObjectName(QStringLiteral("sizeEdit"));
    hostsList_->setObjectName(QStringLiteral("hostsList"));
    SetUpList(hostsList_, hosts_, 5);
    hostsList_->setAccessibleName(tr("Hosts per subnet"));
    hostsList_->setAccessibleDescription(tr("One row a subnet: an optional name and the hosts it needs, or its "
                                            "prefix length such as /26. Pasted lines of numbers or name=hosts "
                                            "fill the rows."));
    takenList_->setObjectName(QStringLiteral("takenList"));
    SetUpList(takenList_, taken_, 3);
    takenList_->setAccessibleName(tr("Taken blocks"));
    takenList_->setAccessibleDescription(tr("Blocks already in use inside the block, one a row, such as "
                                            "10.20.0.0/24; the plan goes around them. Pasted lines fill the rows."));
    subnetZero_->setObjectName(QStringLiteral("subnetZero"));
    subnetZero_->setChecked(true);
    listAll_->setObjectName(QStringLiteral("listAll"));

    auto* inputs = new QFormLayout;
    // A field with its error under it, and maybe a list.
    const auto addField = [inputs](QLabel* label, std::initializer_list<QWidget*> widgets) {
        auto* column = new QVBoxLayout;
        for (QWidget* w : widgets) column->addWidget(w);
        inputs->addRow(label, column);
    };
    auto* blockLabel = new QLabel(tr("&Block:"), this);
    blockLabel->setBuddy(blockEdit_);
    addField(blockLabel, {blockEdit_, blockError_});
    auto* planByLabel = new QLabel(tr("Plan b&y:"), this);
    planByLabel->setBuddy(planBy_);
    inputs->addRow(planByLabel, planBy_);
    sizeLabel_->setBuddy(sizeEdit_);
    addField(sizeLabel_, {sizeEdit_, sizeError_, hostsList_, hostsError_});
    auto* takenLabel = new QLabel(tr("Ta&ken:"), this);
    takenLabel->setBuddy(takenList_);
    addField(takenLabel, {takenList_, takenError_});
    inputs->addRow(QString(), subnetZero_);
    inputs->addRow(QString(), listAll_);

    auto* figures = new QFormLayout;
    const auto output = [this, figures](const char* name, const QString& caption) {
        auto* label = new OutputLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        auto* captionLabel = new QLabel(this);
        captionLabel->setObjectName(QString::fromLatin1(name) + QLatin1String("Caption"));
        figures->addRow(captionLabel, label);
        SetCaption(label, caption);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Room for the longest figure there is, the 39 digits of ::/0's
        // addresses, grouped: the planner keeps its size whatever it plans.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(Grouped(std::string(39, '0'))) +
                               2 * label->frameWidth() + 2 * label->margin() + 4);
        return label;
    };
    newPrefix_ = output("newPrefix", tr("New prefix:"));
    mask_ = output("mask", tr("Mask:"));
    available_ = output("available", tr("Subnets available:"));
    usableHosts_ = output("usableHosts", tr("Usable hosts per subnet:"));
    used_ = output("addressesUsed", tr("Addresses used:"));
    unused_ = output("addressesUnused", tr("Addresses unused:"));
    auto* results = new QGroupBox(tr("Results"), this);
    results->setLayout(figures);

    // The map beside the inputs, under the figures: the table below needs
    // the whole width for its columns.
    map_->setObjectName(QStringLiteral("addressMap"));
    auto* figuresAndMap = new QVBoxLayout;
    figuresAndMap->addWidget(results);
    figuresAndMap->addWidget(map_, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(inputs, 3);
    top->addLayout(figuresAndMap, 2);

    subnetCount_->setObjectName(QStringLiteral("subnetCount"));
    // The count whole; a complaint about Go to subnet takes the room left.
    subnetCount_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    goToEdit_->setObjectName(QStringLiteral("goToEdit"));
    goToEdit_->setAccessibleName(tr("Go to subnet"));
    goToEdit_->setAccessibleDescription(tr("A subnet number, or an address in the block; Enter shows its row"));
    goToEdit_->setPlaceholderText(tr("number or address"));
    goToEdit_->setMinimumWidth(goToEdit_->fontMetrics().horizontalAdvance(QString(20, QLatin1Char('0'))));
    goToEdit_->setMaximumWidth(goToEdit_->fontMetrics().horizontalAdvance(QString(40, QLatin1Char('0'))));
    auto* goToLabel = new QLabel(tr("&Go to subnet:"), this);
    goToLabel->setBuddy(goToEdit_);
    connect(goToEdit_, &QLineEdit::returnPressed, this, &BlockPlan::goToSubnet);
    // A new attempt takes the last one's complaint away.
    connect(goToEdit_, &QLineEdit::textEdited, this, [this] { goToError_->say({}); });
    table_->setObjectName(QStringLiteral("subnetTable"));
    table_->setAccessibleName(tr("Subnets"));
    table_->setModel(model_);
    table_->setItemDelegate(new ElidedTipDelegate(table_));
    table_->verticalHeader()->hide();
    // Every row the same height: the view then never measures rows, which a
    // table of millions could not afford.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setWordWrap(false);
    // Hex digits are read one by one: no "ff" ligature or kerning in them.
    for (QWidget* addresses : {static_cast<QWidget*>(table_), static_cast<QWidget*>(map_)}) {
        QFont unshaped = addresses->font();
        unshaped.setStyleStrategy(QFont::PreferNoShaping);
        addresses->setFont(unshaped);
    }
    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The arrow keys move among the cells; Tab goes on to the next control.
    table_->setTabKeyNavigation(false);
    // Ten rows at the least, beside a horizontal scroll bar when the columns
    // are wider than the table: on a screen too small for that the whole
    // planner scrolls rather than squeezing the table to nothing.
    table_->setMinimumHeight(table_->horizontalHeader()->sizeHint().height() +
                             kLeastTableRows * table_->verticalHeader()->defaultSectionSize() +
                             table_->horizontalScrollBar()->sizeHint().height() + 2 * table_->frameWidth());
    table_->installEventFilter(this);
    scroll_->setObjectName(QStringLiteral("tableScroll"));
    scroll_->setAccessibleName(tr("Subnets scroll bar"));
    // The model shows a window of rows; this moves it.
    tableScroll_ = new PlanScroll(*table_, *scroll_, *model_, this);
    connect(tableScroll_, &PlanScroll::moved, this, &BlockPlan::updateMapSelection);
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, &BlockPlan::updateMapSelection);
    connect(map_, &AddressMap::rowClicked, tableScroll_, &PlanScroll::showRow);
    auto* tableRow = new QHBoxLayout;
    tableRow->setSpacing(0);
    tableRow->addWidget(table_, 1);
    tableRow->addWidget(scroll_);

    auto* page = new QVBoxLayout(content_);
    page->addLayout(top);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(subnetCount_);
    countRow->addWidget(goToError_, 1);
    countRow->addWidget(goToLabel);
    countRow->addWidget(goToEdit_);
    page->addLayout(countRow);
    page->addLayout(tableRow, 1);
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
    connect(blockEdit_, &QLineEdit::textChanged, this, &BlockPlan::replan);
    connect(blockEdit_, &QLineEdit::returnPressed, this, &BlockPlan::replan);
    connect(sizeEdit_, &QLineEdit::textChanged, this, &BlockPlan::replan);
    connect(sizeEdit_, &QLineEdit::returnPressed, this, &BlockPlan::replan);
    connect(planBy_, &QComboBox::currentIndexChanged, this, &BlockPlan::replan);
    connect(subnetZero_, &QCheckBox::toggled, this, &BlockPlan::replan);
    connect(listAll_, &QCheckBox::toggled, this, &BlockPlan::replan);
    // A list edit plans once, after the whole edit: a paste or a cleared
    // selection of thousands of rows is one plan.
    connect(hosts_, &EditableListModel::edited, this, &BlockPlan::scheduleReplan);
    connect(taken_, &EditableListModel::edited, this, &BlockPlan::scheduleReplan);
    connect(blockEdit_, &QLineEdit::textEdited, this, &BlockPlan::inputsChanged);
    connect(sizeEdit_, &QLineEdit::textEdited, this, &BlockPlan::inputsChanged);
    connect(planBy_, &QComboBox::currentIndexChanged, this, &BlockPlan::inputsChanged);
    connect(subnetZero_, &QCheckBox::toggled, this, &BlockPlan::inputsChanged);
    connect(listAll_, &QCheckBox::toggled, this, &BlockPlan::inputsChanged);
    connect(hosts_, &EditableListModel::edited, this, &BlockPlan::inputsChanged);
    connect(taken_, &EditableListModel::edited, this, &BlockPlan::inputsChanged);
    updateCaption();
    QWidget* const order[] = {blockEdit_, planBy_, sizeEdit_, hostsList_, takenList_, subnetZero_, listAll_, goToEdit_,
                              table_, map_};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    replan();
}

// A cell still open commits its text as it goes, after the planner has.
BlockPlan::~BlockPlan() {
    disconnect(hosts_, nullptr, this, nullptr);
    disconnect(taken_, nullptr, this, nullptr);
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
    for (QAction* action : {open, savePlan, save}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    table_->addAction(copy);
    auto* goTo = new QAction(this);
    goTo->setObjectName(QStringLiteral("goToAction"));
    goTo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    goTo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(goTo, &QAction::triggered, this, [this] {
        goToEdit_->setFocus(Qt::ShortcutFocusReason);
        goToEdit_->selectAll();
    });
    addAction(goTo);
    menus_ = {filemenu, editmenu, viewmenu, helpmenu};
}

BlockPlan::PlanBy BlockPlan::mode() const { return static_cast<PlanBy>(planBy_->currentIndex()); }

void BlockPlan::replan() {
    const PlanBy by = mode();
    sizeLabel_->setText(by == PlanBy::Prefix ? tr("New &prefix:") : by == PlanBy::Count ? tr("&Subnets:") : tr("Hos&ts:"));
    sizeLabel_->setBuddy(by == PlanBy::Hosts ? static_cast<QWidget*>(hostsList_) : sizeEdit_);
    sizeEdit_->setAccessibleName(by == PlanBy::Prefix ? tr("New prefix") : tr("Number of subnets"));
    sizeEdit_->setVisible(by != PlanBy::Hosts);
    hostsList_->setVisible(by == PlanBy::Hosts);
    listAll_->setEnabled(by == PlanBy::Count);

    QString blockError, sizeError, hostsError, takenError;
    std::shared_ptr<const PlanListing> listing;
    const QString blockText = blockEdit_->text().trimmed();
    const auto block = ParseBlock(ToStd(blockText));
    subnetZero_->setEnabled(by != PlanBy::Hosts);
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
            const QString size = sizeEdit_->text().trimmed();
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
            request.Options = {!subnetZero_->isChecked(), listAll_->isChecked() && by == PlanBy::Count};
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
    sizeError_->keepRoom(by != PlanBy::Hosts);
    hostsError_->keepRoom(by == PlanBy::Hosts);
    blockError_->say(blockError);
    sizeError_->say(by == PlanBy::Hosts ? QString() : sizeError);
    hostsError_->say(by == PlanBy::Hosts ? hostsError : QString());
    takenError_->say(takenError);
    if (listing) {
        showPlan(std::move(listing));
    } else {
        model_->setStale(true);
        map_->setStale(true);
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
    SetCaption(newPrefix_, !vlsm ? tr("New prefix:") : prefixRange ? tr("Prefixes:") : tr("Prefix:"));
    SetCaption(available_, vlsm ? tr("Subnets planned:") : tr("Subnets available:"));
    newPrefix_->setValue(FromStd(figures.NewPrefix));
    mask_->setValue(figures.Mask.empty() ? tr("none (IPv6)") : FromStd(figures.Mask));
    available_->setValue(Grouped(figures.Available));
    usableHosts_->setValue(Grouped(figures.UsableHosts));
    used_->setValue(Grouped(figures.AddressesUsed));
    unused_->setValue(Grouped(figures.AddressesUnused));
    const UInt128 rows = listing->RowCount();
    map_->setListing(listing);
    map_->setStale(false);
    model_->setListing(std::move(listing));
    table_->setColumnHidden(PlanListing::NameColumn, !vlsm);
    table_->setColumnHidden(PlanListing::MaskColumn, ipv6);
    table_->setColumnHidden(PlanListing::BroadcastColumn, ipv6);
    table_->setColumnHidden(PlanListing::StatusColumn, !hasTaken);
    const QString count = Grouped(rows);
    subnetCount_->setText(!vlsm      ? tr("%1 subnets").arg(count)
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
        widest[PlanListing::NameColumn].most = table_->fontMetrics().averageCharWidth() * kNameColumnCharacters;
    columnFit_.fit(*table_, widest);
}

// After a paste the row after it is current, as in a spreadsheet, so that
// typing goes on there.
void BlockPlan::pasteHosts(const QString& text) {
    const int after = hosts_->paste(qMax(0, hostsList_->currentIndex().row()), SplitRequestLines(ToStd(text)));
    hostsList_->setCurrentIndex(hosts_->index(std::min(after, hosts_->rowCount() - 1), HostListModel::NameColumn));
}

void BlockPlan::pasteTaken(const QString& text) {
    const int after = taken_->pasteLines(qMax(0, takenList_->currentIndex().row()), text);
    takenList_->setCurrentIndex(taken_->index(std::min(after, taken_->rowCount() - 1), 0));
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
    const QModelIndex current = table_->currentIndex();
    if (!current.isValid()) return map_->setSelectedRow(std::nullopt);
    map_->setSelectedRow(model_->planRow(current.row()));
}

// The row the field names is shown and selected, ready to copy; what was
// typed stays for another try.
void BlockPlan::goToSubnet() {
    const auto row = model_->listing().FindRow(ToStd(goToEdit_->text()));
    if (!row) {
        goToError_->say(FromStd(row.Error()));
        return;
    }
    goToError_->say({});
    tableScroll_->showRow(*row);
    table_->selectionModel()->select(table_->currentIndex(),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table_->setFocus(Qt::OtherFocusReason);
}

bool BlockPlan::eventFilter(QObject* watched, QEvent* event) {
    // The view's own Ctrl+C copies only the current cell.
    if (watched == table_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copy();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString BlockPlan::selectionText() const {
    const QItemSelection selection = table_->selectionModel()->selection();
    if (selection.isEmpty()) return {};
    int top = INT_MAX, bottom = -1;
    QList<int> columns;
    for (const QItemSelectionRange& range : selection) {
        top = qMin(top, range.top());
        bottom = qMax(bottom, range.bottom());
        for (int c = range.left(); c <= range.right(); ++c)
            if (!columns.contains(c) && !table_->isColumnHidden(c)) columns << c;
    }
    std::sort(columns.begin(), columns.end());
    bottom = qMin(bottom, top + kCopyRowLimit - 1);
    QString text;
    for (int row = top; row <= bottom; ++row) {
        QStringList cells;
        bool any = false;
        for (int column : columns) {
            const bool selected = table_->selectionModel()->isSelected(model_->index(row, column));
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
    const AddressMapPicture& picture = map_->picture();
    QApplication::clipboard()->setImage(
        picture.image(QSize(kMapImageWidth, kMapImageHeight), AddressMapPicture::paperPalette(), font()));
}

DocumentContent BlockPlan::content() const { return PlanContent(model_->sharedListing()); }

QSize BlockPlan::sizeHint() const {
    QSize content = content_->sizeHint().expandedTo(content_->minimumSizeHint());
    // Room for the list of hosts whichever way of planning shows now, so
    // that choosing hosts per subnet later does not make the planner scroll.
    if (hostsList_->isHidden()) content.rheight() += hostsList_->minimumHeight() + content_->layout()->spacing();
    return content + QSize(2 * scrollArea_->frameWidth(), 2 * scrollArea_->frameWidth());
}

bool BlockPlan::scrolls() const {
    return scrollArea_->verticalScrollBar()->isVisible() || scrollArea_->horizontalScrollBar()->isVisible();
}

std::optional<PlanInputs> BlockPlan::inputs() const {
    if (model_->listing().Empty() || model_->stale()) return std::nullopt;
    PlanInputs inputs;
    inputs.Block = ToStd(blockEdit_->text().trimmed());
    inputs.By = mode();
    const QString size = sizeEdit_->text().trimmed();
    if (const auto number = ReadWholeNumber(ToStd(size.startsWith(QLatin1Char('/')) ? size.mid(1) : size))) {
        if (inputs.By == PlanBy::Count) inputs.Count = number->Value;
        if (inputs.By == PlanBy::Prefix) inputs.Prefix = static_cast<int>(number->Value.Low());
    }
    if (inputs.By == PlanBy::Hosts) inputs.Requests = *hosts_->requests().list;
    inputs.Taken = *taken_->taken().typed;
    inputs.SubnetZero = subnetZero_->isChecked();
    inputs.ListAll = listAll_->isChecked();
    return inputs;
}

void BlockPlan::setInputs(const PlanInputs& inputs, const QString& path) {
    loading_ = true;
    blockEdit_->setText(FromStd(inputs.Block));
    planBy_->setCurrentIndex(static_cast<int>(inputs.By));
    sizeEdit_->setText(inputs.By == PlanBy::Prefix  ? QStringLiteral("/%1").arg(inputs.Prefix)
                       : inputs.By == PlanBy::Count ? FromStd(inputs.Count.ToDecimal())
                                                    : QString());
    subnetZero_->setChecked(inputs.SubnetZero);
    listAll_->setChecked(inputs.ListAll);
    hosts_->setRequests(inputs.By == PlanBy::Hosts ? inputs.Requests : std::vector<HostRequest>{});
    taken_->setBlocks(inputs.Taken);
    loading_ = false;
    planPath_ = path;
    setWindowModified(false);
    updateCaption();
    replan();
}

void BlockPlan::inputsChanged() {
    if (loading_) return;
    setWindowModified(true);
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
    case QMessageBox::Discard: proceed(); return;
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
        [this, path, saved = std::move(saved)](const JobResult& result) {
            saving_ = false;
            const bool done = result.state == JobResult::State::Done;
            if (result.state == JobResult::State::Failed) ShowSaveFailure(path, result.error);
            if (done) {
                planPath_ = QFileInfo(path).absoluteFilePath();
                setWindowModified(false);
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
