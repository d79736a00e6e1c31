// Lies in no folder of the layers, so nothing would check its includes.
