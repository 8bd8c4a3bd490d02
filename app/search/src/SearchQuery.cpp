/*
 * Sets up search queries as virtual-file-system roots, stamping each with its structure size.
 */
#include "search/SearchQuery.h"

CVfsSearchQuery::CVfsSearchQuery() : CVfsRootInfo(nullptr, VFS_SOURCE_SEARCH) { size = kSearchQuerySize; }

CVfsSearchQuery::CVfsSearchQuery(const char* rootName, int rootType) : CVfsRootInfo(rootName, rootType) {
  size = kSearchQuerySize;
}
