#include <gtest/gtest.h>

#include "albumgen/AlbumPackage.h"
#include "cabpack/Package.h"
