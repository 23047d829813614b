#pragma once
// USB vendor and product IDs of a hardware ID; vendor names. Shared with the port-listing library.
