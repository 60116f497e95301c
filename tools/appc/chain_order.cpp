// chain_order.cpp: the calculation order, found as the strongly connected
// components of the "refers to" graph (Tarjan's algorithm, without recursion:
// a schedule's running balance is a path hundreds of formulas long). Tarjan
// completes a component only after every component it reaches, so the
// components come out dependencies first: the calculation order.
#include "chain_order.h"

#include <algorithm>
#include <map>
#include <utility>

namespace appc {
namespace {

// The formulas of each column by row, to find those inside a range.
using ColumnIndex = std::map<int, std::vector<std::pair<int, int>>>;  // column -> (row, node)

std::vector<std::vector<int>> edgesOf(const std::vector<FormulaNode>& nodes) {
  ColumnIndex byColumn;
  for (int i = 0; i < static_cast<int>(nodes.size()); ++i) byColumn[nodes[i].column].push_back({nodes[i].row, i});
  for (auto& [column, rows] : byColumn) std::sort(rows.begin(), rows.end());
  std::vector<std::vector<int>> edges(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    for (const CellRef& r : nodes[i].refs) {
      for (auto it = byColumn.lower_bound(r.firstColumn); it != byColumn.end() && it->first <= r.lastColumn; ++it) {
        auto& rows = it->second;
        for (auto at = std::lower_bound(rows.begin(), rows.end(), std::make_pair(r.firstRow, -1));
             at != rows.end() && at->first <= r.lastRow; ++at) {
          edges[i].push_back(at->second);
        }
      }
    }
    std::sort(edges[i].begin(), edges[i].end());
    edges[i].erase(std::unique(edges[i].begin(), edges[i].end()), edges[i].end());
  }
  return edges;
}

}  // namespace

ChainOrder OrderFormulas(const std::vector<FormulaNode>& nodes) {
  const int n = static_cast<int>(nodes.size());
  std::vector<std::vector<int>> edges = edgesOf(nodes);
  std::vector<int> index(nodes.size(), -1), low(nodes.size(), 0);
  std::vector<bool> onStack(nodes.size(), false);
  std::vector<int> stack;
  struct Frame {
    int node;
    std::size_t next;  // the next edge to follow
  };
  std::vector<Frame> frames;
  int counter = 0;
  ChainOrder result;
  for (int start = 0; start < n; ++start) {
    if (index[static_cast<std::size_t>(start)] >= 0) continue;
    frames.push_back({start, 0});
    while (!frames.empty()) {
      Frame& f = frames.back();
      auto v = static_cast<std::size_t>(f.node);
      if (f.next == 0 && index[v] < 0) {
        index[v] = low[v] = counter++;
        stack.push_back(f.node);
        onStack[v] = true;
      }
      if (f.next < edges[v].size()) {
        auto w = static_cast<std::size_t>(edges[v][f.next++]);
        if (index[w] < 0) {
          frames.push_back({static_cast<int>(w), 0});
        } else if (onStack[w]) {
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      // Every edge followed: v closes a component when it is its root.
      if (low[v] == index[v]) {
        std::vector<int> component;
        int w;
        do {
          w = stack.back();
          stack.pop_back();
          onStack[static_cast<std::size_t>(w)] = false;
          component.push_back(w);
        } while (w != f.node);
        std::sort(component.begin(), component.end());
        bool circular = component.size() > 1 ||
                        std::binary_search(edges[v].begin(), edges[v].end(), f.node);
        result.order.insert(result.order.end(), component.begin(), component.end());
        if (circular) result.cycles.push_back(component);
      }
      int done = f.node;
      frames.pop_back();
      if (!frames.empty()) {
        auto parent = static_cast<std::size_t>(frames.back().node);
        low[parent] = std::min(low[parent], low[static_cast<std::size_t>(done)]);
      }
    }
  }
  return result;
}

}  // namespace appc
