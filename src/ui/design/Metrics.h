#pragma once

// The measures the screens lay out with, in points, in one place: the spacing scale, the edges of
// bars and cards, the heights of rows, the widths of the columns lists share, and the corner radii.
namespace orvane::Metrics {

// Spacing between neighbours, smallest first.
constexpr int spacingHairline = 2;  // a title over its caption
constexpr int spacingTight = 4;
constexpr int spacingSmall = 6;
constexpr int spacingMedium = 8;
constexpr int spacingRegular = 12;  // between a bar's controls, a card's parts
constexpr int spacingLarge = 18;    // between the blocks of a sheet

// The edges of bars across a screen and of what sits in them.
constexpr int screenEdge = 20;  // the leading and trailing inset of headers and footers
constexpr int barEdge = 12;     // the top and bottom inset of a footer, the edges of a toolbar row
constexpr int footerEdge = 14;  // every edge of a footer that holds a message and buttons
constexpr int cardPadding = 16;
constexpr int sheetEdge = 28;

// Row heights.
constexpr int listRow = 44;      // a list screen's item, a Trash entry
constexpr int skeletonRow = 42;  // a placeholder while a list is first scanned
constexpr int compactRow = 32;   // Darur Adur's folder list
constexpr int changeRow = 30;    // a line of Darur Adur's changes
constexpr int sectionRow = 34;   // a heading row inside a list
constexpr int sidebarRow = 28;
constexpr int buttonHeight = 32;  // the prominent button of a footer or an empty screen

// Columns that several lists share, so that sizes and dates line up from screen to screen.
constexpr int sizeColumn = 80;
constexpr int dateColumn = 110;

// Corner radii.
constexpr int cardRadius = 12;
constexpr int panelRadius = 8;  // a muted panel, a tile, a History entry
constexpr int tileRadius = 6;   // a treemap tile, a sidebar row
constexpr int barRadius = 3;    // a thin meter or bar
constexpr int placeholderRadius = 4;

}  // namespace orvane::Metrics
