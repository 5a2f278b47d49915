// Headless driver: filled in below.
