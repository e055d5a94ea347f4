user_pref("network.proxy.autoconfig_url", "http://wpad.example/proxy.pac");
user_pref("network.proxy.http", "fh");
user_pref("network.proxy.http_port", 3128);
user_pref("network.proxy.type", 2);
