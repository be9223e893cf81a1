# Writes OUT, the WSDL text IN closed as the server closes it, with a
# placeholder service address: what a client generator reads.
file(READ ${IN} text)
file(WRITE ${OUT} "${text}http://localhost/arcgis/services\"/>\n </port>\n</service>\n</definitions>\n")
