// The platform layer: host services behind small interfaces.
