// Keeps the support library non-empty before any fixture maker exists.
namespace tessaroy_test_support {}
