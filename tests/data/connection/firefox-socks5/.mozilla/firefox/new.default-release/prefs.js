user_pref("network.proxy.socks", "fs5");
user_pref("network.proxy.socks_port", 9050);
user_pref("network.proxy.socks_version", 5);
user_pref("network.proxy.type", 1);
