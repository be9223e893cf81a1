// The SOAP interface of the service, the input of soapcpp2: the namespaces and
// their types and operations, one file each. The dispatcher tries operations
// in the order they are imported here.

#import "xop.h"
#import "Ostrel1.h"
#import "Ostrel2.h"
#import "Ostrel3.h"
