// chain_order.h: the calculation order of an application's formulas, which
// fixes the order of the recalculation chain.
//
// A formula comes after the formulas of every cell it refers to, through a
// cell or a range. Formulas that refer to each other in a circle (circular
// references) cannot be ordered so; each such group is kept together, in
// source order, at the place where the group as a whole can go, and reported.
// Apart from that the order follows the source.
#pragma once

#include <vector>

namespace appc {

struct CellRef {
  int firstColumn, firstRow, lastColumn, lastRow;  // a single cell has first == last
};

struct FormulaNode {
  int column, row;            // the formula's cell
  std::vector<CellRef> refs;  // the cells and ranges its code reads
};

struct ChainOrder {
  std::vector<int> order;                // indexes into the nodes, calculation order
  std::vector<std::vector<int>> cycles;  // each circular group, in calculation order
};

// The order of `nodes` (given in source order).
ChainOrder OrderFormulas(const std::vector<FormulaNode>& nodes);

}  // namespace appc
