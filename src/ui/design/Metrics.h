#pragma once

// The measures the screens lay out with, in points, in one place: the spacing scale, the edges of
// bars, cards and sheets, the parts of a list's line, row heights, shared column widths, symbol
// sizes, the sizes of the windows, and the corner radii. A measure that only one screen has stays a
// named constant at the top of that screen's file.
namespace orvane::Metrics {

// Spacing between neighbours, smallest first.
constexpr int spacingHairline = 2;  // a title over its caption
constexpr int spacingTight = 4;
constexpr int spacingSmall = 6;
constexpr int spacingMedium = 8;
constexpr int spacingRegular = 12;  // between a bar's controls, a card's parts
constexpr int spacingLarge = 18;    // between the blocks of a sheet
// Spacing with a meaning of its own.
constexpr int stackSpacing = 10;    // a small stack: the sidebar's foot, a muted panel, a spinner over its line
constexpr int toolbarSpacing = 10;  // between the search field and the controls of a toolbar row
constexpr int pageSpacing = 16;     // between the blocks of a scrolling page: the dashboard's

// The edges of bars across a screen and of what sits in them.
constexpr int screenEdge = 20;      // the leading and trailing inset of headers and footers; the dashboard's
constexpr int barEdge = 12;         // the top and bottom inset of a footer
constexpr int footerEdge = 14;      // every edge of a footer that holds a message and buttons
constexpr int toolbarEdge = 14;     // the leading and trailing inset of a row of controls over a list
constexpr int toolbarPadding = 8;   // and its top and bottom inset
constexpr int cardPadding = 16;
constexpr int cardRowEdge = 14;     // the leading and trailing inset of a line in a card: a dashboard row
constexpr int cardRowPadding = 10;  // and its top and bottom inset
constexpr int sheetEdge = 28;       // the welcome sheet
constexpr int dialogEdge = 16;      // a dialog's header, a settings tab of boxed groups
constexpr int plainTabEdge = 24;    // a settings tab without boxed groups, set in further as no box frames it
constexpr int tabsEdge = 8;         // around the settings window's tabs
constexpr int sidebarFootEdge = 12; // the block under the sidebar's list
constexpr int trayPanelEdge = 14;
constexpr int emptyStateEdge = 40;  // around the centred column of an empty screen

// A line of a list: its content starts this far in, its columns stand this far apart.
constexpr int listRowEdge = 12;
constexpr int columnGap = 10;
constexpr int checkbox = 16;
constexpr int badgeGap = 6;  // before each badge after a title

// A folder chip, and the strip that holds a row of them.
constexpr int chipEdge = 8;     // the leading and trailing inset of a chip
constexpr int chipPadding = 3;  // and its top and bottom inset
constexpr int chipButton = 18;  // the remove button in a chip
constexpr int chipStrip = 30;

// Row heights.
constexpr int listRow = 44;      // a list screen's item, a Trash entry
constexpr int skeletonRow = 42;  // a placeholder while a list is first scanned
constexpr int compactRow = 32;   // Darur Adur's folder list
constexpr int changeRow = 30;    // a line of Darur Adur's changes
constexpr int sectionRow = 34;   // a heading row inside a list
constexpr int sidebarRow = 28;
constexpr int buttonHeight = 32;  // the prominent button of a footer or an empty screen
constexpr int meterHeight = 6;    // a thin meter or bar

// Columns that several lists share, so that sizes and dates line up from screen to screen.
constexpr int sizeColumn = 80;
constexpr int dateColumn = 110;

// Symbols, icons and spinners.
constexpr int symbolChip = 13;     // in a folder chip
constexpr int symbolInline = 14;   // beside a line of text or on a button
constexpr int symbolRow = 16;      // a sidebar row's, a settings tab's, the History bar's Refresh
constexpr int symbolHeading = 20;  // beside a heading
constexpr int symbolEmpty = 44;    // over the title of an empty screen
constexpr int symbolChevron = 10;  // between breadcrumbs, at the end of a folder's line
constexpr int fileIcon = 22;       // a file's icon in a list
constexpr int rowTile = 30;        // the icon tile of a dashboard row
constexpr int trayIcon = 22;
constexpr int spinnerInline = 14;  // a spinner in a row
constexpr int spinnerSheet = 20;   // a spinner over a sheet's progress line
constexpr int spinnerFace = 32;    // a spinner over a screen's own progress

// Windows, sheets and panels, and the widths of what sits in them.
constexpr int windowWidth = 1180;  // the main window as it first opens, and as it is photographed
constexpr int windowHeight = 780;
constexpr int windowMinimumWidth = 920;
constexpr int windowMinimumHeight = 620;
constexpr int sidebarWidth = 230;         // as the window first opens
constexpr int sidebarMinimumWidth = 210;  // however short its lines
constexpr int sheetWidth = 640;           // What Changed, Package Advisor
constexpr int settingsWidth = 520;
constexpr int settingsHeight = 420;
constexpr int trayPanelWidth = 280;
constexpr int trayProgressWidth = 48;    // the bar beside Quick Clean while it runs
constexpr int emptyMessageWidth = 440;   // the widest line of an empty screen's message

// Corner radii.
constexpr int cardRadius = 12;
constexpr int panelRadius = 8;  // a muted panel, a tile, a History entry
constexpr int tileRadius = 6;   // a treemap tile, a sidebar row
constexpr int barRadius = 3;    // a thin meter or bar
constexpr int placeholderRadius = 4;
constexpr int segmentRadius = 4;  // the chosen segment of a picker

}  // namespace orvane::Metrics
