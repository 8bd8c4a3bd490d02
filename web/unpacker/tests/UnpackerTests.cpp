#include <gtest/gtest.h>

#include "unpacker/Unpacker.h"
